import QtQuick 2.9
import QtQuick.Controls 2.2
import "Theme.js" as Theme

// The update offer. "暂不更新" is offered only when the update is not forced
// ("status" 0); the progress bar follows the download. A failed download shows
// why, and offers to try again (and to skip, unless forced).
Rectangle {
    id: view
    objectName: "softwareView"
    property var version: ({})
    property bool downloading: false
    property real received: 0
    property real total: 0
    // Why the last download failed; empty while none has.
    property string failure: ""
    readonly property bool canSkip: Number(version.status || 0) === 0
    signal updateNow()
    signal skipUpdate()
    signal closeRequested()
    signal logoClicked()

    color: Theme.surfaceColor
    radius: Theme.radiusMedium

    function setProgress(value, maximum) { received = value; total = maximum }
    function showFailure(text) { downloading = false; failure = text || "更新失败" }
    function startUpdate() { failure = ""; received = 0; total = 0; downloading = true; updateNow() }

    Image {
        id: logo
        source: "icons/logo.svg"
        sourceSize.width: 64
        sourceSize.height: 64
        anchors.top: parent.top
        anchors.topMargin: 36
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Text {
        id: heading
        textFormat: Text.PlainText
        anchors.top: logo.bottom
        anchors.topMargin: 14
        anchors.horizontalCenter: parent.horizontalCenter
        text: view.canSkip ? "发现新版本" : "发现新版本，需要更新后使用"
        font.pixelSize: Theme.fontTitle
        font.bold: true
        color: Theme.textColor
    }
    Text {
        textFormat: Text.PlainText
        anchors.top: heading.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        text: "当前版本 " + (view.version.version || "")
        font.pixelSize: Theme.fontNormal
        color: Theme.secondaryTextColor
    }

    Text {
        objectName: "updateFailure"
        visible: !view.downloading && view.failure !== ""
        anchors.bottom: buttons.top
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 80
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: view.failure
        font.pixelSize: Theme.fontNormal
        color: Theme.errorColor
    }
    Text {
        objectName: "updateDescription"
        textFormat: Text.PlainText
        visible: !view.downloading && view.failure === ""
        anchors.bottom: buttons.top
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 80
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: view.canSkip ? "新版本改进了上课体验并修复了已知问题，建议立即更新。"
                           : "当前版本已停止使用，请更新到最新版本后再上课。"
        font.pixelSize: Theme.fontNormal
        color: Theme.secondaryTextColor
    }

    // Closing the offer ends the program; it never skips a forced update.
    Text {
        objectName: "updateCloseButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        text: "✕"
        font.pixelSize: Theme.fontLarge
        color: Theme.hintTextColor
        MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: view.closeRequested() }
    }

    Column {
        visible: view.downloading
        anchors.bottom: buttons.top
        anchors.bottomMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 80
        spacing: Theme.spacingSmall
        ProgressBar {
            objectName: "updateProgress"
            width: parent.width
            from: 0
            to: view.total > 0 ? view.total : 1
            value: view.received
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.total > 0 ? "正在下载 " + Math.round(view.received * 100 / view.total) + "%" : "正在连接..."
            font.pixelSize: Theme.fontSmall
            color: Theme.secondaryTextColor
        }
    }

    Row {
        id: buttons
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 24
        ZQButton {
            objectName: "skipUpdateButton"
            visible: view.canSkip
            enabled: !view.downloading
            secondary: true
            text: "暂不更新"
            onClicked: view.skipUpdate()
        }
        ZQButton {
            objectName: "updateNowButton"
            enabled: !view.downloading
            text: view.downloading ? "正在更新" : (view.failure !== "" ? "重试" : "立即更新")
            onClicked: view.startUpdate()
        }
    }
}
