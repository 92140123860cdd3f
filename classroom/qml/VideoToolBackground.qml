import QtQuick 2.7
import "Theme.js" as Theme

// The right column: the lesson timer, a video tile per roster entry (the
// teacher first, then the students and the own camera) and the own camera
// and microphone buttons.
Rectangle {
    id: videoTools
    objectName: "videoToolBackground"
    property var board: null
    property var curriculum: null
    property real heightRates: 1
    property bool lessonStarted: false
    property int lessonSeconds: 0
    property bool cameraOn: true
    property bool microphoneOn: true
    // Whether this seat publishes camera and microphone (an auditor does not).
    property bool canPublish: true
    readonly property alias channel: videoColumn.channel
    signal mediaPrompt(string code)

    radius: Theme.radiusLarge
    color: Theme.barColor

    // "mm:ss", or "h:mm:ss" past an hour.
    function clockText(seconds) {
        var s = Math.max(0, Math.floor(seconds))
        var h = Math.floor(s / 3600), m = Math.floor(s % 3600 / 60), r = s % 60
        var two = function(n) { return n < 10 ? "0" + n : "" + n }
        return (h > 0 ? h + ":" + two(m) : two(m)) + ":" + two(r)
    }
    function startLesson(seconds) {
        lessonSeconds = seconds
        lessonStarted = true
        videoColumn.startMedia()
    }
    function switchSupplier() { videoColumn.switchSupplier() }
    function leaveMediaForLineChange(aisle) { videoColumn.leaveForLineChange(aisle) }
    function rejoinMediaAfterLineChange() { videoColumn.rejoinAfterLineChange() }
    // Prompts the column acts on (supplier change, the student stays, device
    // and online states of the others).
    function handlePrompt(code) { videoColumn.handlePrompt(code) }

    Timer {
        interval: 1000
        repeat: true
        running: videoTools.lessonStarted
        onTriggered: videoTools.lessonSeconds += 1
    }

    Column {
        anchors.fill: parent
        anchors.margins: 8 * videoTools.heightRates
        spacing: 8 * videoTools.heightRates

        Row {
            objectName: "lessonTimer"
            spacing: Theme.spacingTight
            anchors.horizontalCenter: parent.horizontalCenter
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 18 * videoTools.heightRates
                height: width
                sourceSize: Qt.size(width, height)
                source: "icons/clock.svg"
            }
            Text {
                objectName: "lessonTimerText"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: videoTools.lessonStarted ? qsTr("已上课 ") + videoTools.clockText(videoTools.lessonSeconds)
                                               : qsTr("未开始上课")
                color: Theme.barTextColor
                font.pixelSize: Theme.fontNormal * videoTools.heightRates
            }
        }

        VideoColumn {
            id: videoColumn
            board: videoTools.board
            followBoardPrompts: false
            onMediaPrompt: function(code) { videoTools.mediaPrompt(code) }
            userIds: videoTools.curriculum ? videoTools.curriculum.listAllUserId : []
            // The one who publishes as the teacher in the media room.
            teacherId: videoColumn.channel.teacherVideoId
            tileWidth: videoTools.width - 16 * videoTools.heightRates
            tileHeight: tileWidth * 3 / 4
            spacing: 8 * videoTools.heightRates
            stateOf: function(userId) {
                if (!videoTools.curriculum)
                    return ""
                var c = videoTools.curriculum
                return c.justUserOnline(userId) + "|" + c.getUserCamcera(userId) + "|" + c.getUserPhone(userId)
            }
            nameOf: function(userId) {
                if (!videoTools.curriculum)
                    return ""
                return userId === "0" ? videoTools.curriculum.getUserInfo("0").userName
                                      : videoTools.curriculum.getUserName(userId)
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12 * videoTools.heightRates
            visible: videoTools.canPublish
            ToolIconButton {
                objectName: "cameraButton"
                size: 36 * videoTools.heightRates
                baseColor: Theme.toolColor
                icon: videoTools.cameraOn ? "camera" : "camera-off"
                tip: videoTools.cameraOn ? qsTr("关闭摄像头") : qsTr("打开摄像头")
                onClicked: {
                    videoTools.cameraOn = !videoTools.cameraOn
                    videoColumn.setCamera(videoTools.cameraOn)
                }
            }
            ToolIconButton {
                objectName: "microphoneButton"
                size: 36 * videoTools.heightRates
                baseColor: Theme.toolColor
                icon: videoTools.microphoneOn ? "microphone" : "microphone-off"
                tip: videoTools.microphoneOn ? qsTr("关闭麦克风") : qsTr("打开麦克风")
                onClicked: {
                    videoTools.microphoneOn = !videoTools.microphoneOn
                    videoColumn.setMicrophone(videoTools.microphoneOn)
                }
            }
        }
    }
}
