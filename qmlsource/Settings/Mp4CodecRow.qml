import QtQuick
import "../ToolBar"

// The codec of MP4 conversions, kept between runs: MPEG-4 part 2 (mp4v),
// which every station writes, or H.264 (avc1), which browsers and phones
// play. Where FFmpeg has no H.264 encoder the entry says so; choosing it
// gives a tip, and conversions fall back to MPEG-4 part 2.
ComboRow {
    id: row

    property var center

    label: qsTr("mp4 编码：")
    model: ["MPEG-4 (mp4v)", row.center && row.center.h264Available ? "H.264 (avc1)" : qsTr("H.264（不可用）")]
    follows: false
    onChosen: (index) => {
        row.center.mp4Codec = index
        choices.setValue("mp4Codec", index)
        if (index === 1 && !row.center.h264Available)
            row.center.sigTipsCMD(qsTr("H.264 编码器不可用，改用 MPEG-4 (mp4v) 导出"))
    }

    DisplayChoices {
        id: choices
    }

    Component.onCompleted: {
        row.chosenIndex = choices.intValue("mp4Codec", 0) === 1 ? 1 : 0
        row.center.mp4Codec = row.chosenIndex
    }
}
