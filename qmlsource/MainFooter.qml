import QtQuick
import QtQuick.Controls
import "MyStyle"
import "MyStyle/Style"

// Window footer: sonar state, file state, the tip list and the version.
Rectangle {
    id: footer

    property var center
    property string versionText
    // Source text of the sonar state, marked with the "MainFooter" context so
    // that it follows a language switch.
    property string sonarState: QT_TRANSLATE_NOOP("MainFooter", "未连接")
    readonly property string sonarStateText: qsTranslate("MainFooter", sonarState)
    readonly property string fileStateText: center.isSavingFile && center.isReadingFile ? qsTr("保存回放中")
                                            : center.isSavingFile ? qsTr("保存中")
                                            : center.isReadingFile ? qsTr("回放中") : ""
    property bool tipsExpanded: false
    readonly property int maxTips: 50
    readonly property int rowHeight: 28
    readonly property alias tipCount: tipModel.count

    function appendTip(text) {
        tipModel.append({ "tip": text })
        while (tipModel.count > maxTips)
            tipModel.remove(0)
        tipList.positionViewAtEnd()
    }

    function collapseTips() {
        tipsExpanded = false
    }

    function clearTips() {
        tipModel.clear()
    }

    function tipAt(i) {
        return tipModel.get(i).tip
    }

    height: rowHeight
    color: Style.footer

    ListModel {
        id: tipModel
    }

    Row {
        id: leftPart
        anchors.left: parent.left
        anchors.leftMargin: 8
        height: parent.height
        spacing: 8

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: footer.sonarStateText
            color: Style.text
            font.pixelSize: Style.footerPixelSize
        }
        FooterSeparator {}
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: footer.fileStateText
            color: Style.text
            font.pixelSize: Style.footerPixelSize
        }
        FooterSeparator {}
    }

    Row {
        id: rightPart
        anchors.right: parent.right
        anchors.rightMargin: 8
        height: parent.height
        spacing: 8

        ToolButton {
            id: moreButton
            anchors.verticalCenter: parent.verticalCenter
            width: footer.rowHeight
            height: footer.rowHeight
            focusPolicy: Qt.NoFocus
            icon.source: "image/more.svg"
            icon.color: Style.text
            rotation: footer.tipsExpanded ? 180 : 0
            onClicked: {
                footer.tipsExpanded = !footer.tipsExpanded
                tipList.positionViewAtEnd()
            }
        }
        FooterSeparator {}
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: footer.versionText
            color: Style.text
            font.pixelSize: Style.footerPixelSize
        }
    }

    // Grows upwards over the image when expanded.
    ListView {
        id: tipList
        anchors.left: leftPart.right
        anchors.leftMargin: 8
        anchors.right: rightPart.left
        anchors.rightMargin: 8
        anchors.bottom: parent.bottom
        height: footer.tipsExpanded ? footer.rowHeight * 5 : footer.rowHeight
        Behavior on height { StyledAnimation {} }
        clip: true
        z: 1
        model: tipModel
        boundsBehavior: Flickable.StopAtBounds
        onHeightChanged: positionViewAtEnd()
        delegate: Rectangle {
            required property int index
            required property string tip
            width: ListView.view.width
            height: footer.rowHeight
            color: index % 2 === 0 ? Style.tipRowEven : Style.tipRowOdd
            Text {
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                text: parent.tip
                color: Style.text
                font.pixelSize: Style.footerPixelSize
                elide: Text.ElideMiddle
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
