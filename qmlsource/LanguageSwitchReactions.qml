import QtQuick
import QtQuick.Controls

// After a language switch the tips start anew, so that none of the other
// language stays, and the confirmation's standard buttons are made again:
// Qt names them when it makes them.
Connections {
    id: reactions

    property var footer
    property var confirmDialog

    target: _mLanguageSet

    function onLanguageChanged() {
        footer.clearTips()
        footer.appendTip(qsTr("已切换界面语言"))
        const buttons = confirmDialog.standardButtons
        confirmDialog.standardButtons = Dialog.NoButton
        confirmDialog.standardButtons = buttons
    }
}
