import QtQuick 2.12
import QtQuick.Controls 2.12
import QtMultimedia 5.12
import "Theme.js" as Theme
import WebUrl 1.0

// The player of the lesson's teaching media: a list of audio and video
// files, a video area, play/pause/stop, a position slider and the times.
// The room's media commands (play, pause, stop at a time) drive it too.
Rectangle {
    id: root
    property var files: []           // {fileName, fileUrl}
    property string currentName: ""
    property string currentUrl: ""
    readonly property alias player: player
    readonly property bool isVideo: /\.(mp4|mov|avi|flv|mkv|webm)(\?|$)/i.test(root.currentUrl)

    signal closeRequested()

    function play(name, url) {
        url = WebUrl.orEmpty(url)
        root.currentName = name
        root.currentUrl = url
        player.source = url
        player.play()
    }
    // Files from the media list (fileName, fileUrl) or a plan's media
    // (fileName, path).
    function setFiles(list) {
        var files = []
        for (var i = 0; i < list.length; ++i)
            files.push({ "fileName": list[i].fileName || list[i].docName || "", "fileUrl": list[i].fileUrl || list[i].path || "" })
        root.files = files
    }
    // A media command of the room: controlType "play", "pause" or "stop";
    // startTime in seconds.
    function handleRemote(avType, startTime, controlType, url) {
        url = WebUrl.orEmpty(url)
        if (controlType === "stop" || controlType === "close") {
            player.stop()
            return
        }
        if (url !== "" && url !== root.currentUrl) {
            root.currentUrl = url
            root.currentName = url.substring(url.lastIndexOf("/") + 1)
            player.source = url
        }
        var at = Number(startTime) * 1000
        if (!isNaN(at) && at > 0)
            player.seek(at)
        if (controlType === "pause")
            player.pause()
        else
            player.play()
    }
    function timeText(ms) {
        var s = Math.max(0, Math.floor(ms / 1000))
        var m = Math.floor(s / 60)
        s = s % 60
        return (m < 10 ? "0" : "") + m + ":" + (s < 10 ? "0" : "") + s
    }

    color: Theme.popoverColor
    border.color: Theme.lineColor
    radius: Theme.radiusMedium
    clip: true

    MediaPlayer {
        id: player
        autoPlay: false
    }

    Rectangle {
        id: header
        width: parent.width
        height: Theme.headerHeight
        radius: root.radius
        color: Theme.barColor
        Rectangle { width: parent.width; height: parent.radius; anchors.bottom: parent.bottom; color: parent.color }
        Image {
            id: icon
            source: root.isVideo ? "icons/media-video-light.svg" : "icons/media-audio-light.svg"
            width: 18; height: 18
            sourceSize: Qt.size(36, 36)
            anchors.left: parent.left; anchors.leftMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "mediaTitle"
            textFormat: Text.PlainText
            anchors.left: icon.right; anchors.leftMargin: 8
            anchors.right: closeText.left; anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.currentName !== "" ? root.currentName : "教学音视频"
            elide: Text.ElideRight
            color: Theme.barTextColor
            font.pixelSize: Theme.fontLarge
            font.family: Theme.font(Qt.fontFamilies())
        }
        Text {
            id: closeText
            text: "✕"
            color: Theme.barTextColor
            font.pixelSize: Theme.fontLarge
            anchors.right: parent.right; anchors.rightMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
            MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: { player.stop(); root.closeRequested() } }
        }
    }

    Rectangle {
        id: screen
        anchors.top: header.bottom
        width: parent.width
        height: root.isVideo ? Math.min(parent.height * 0.55, width * 9 / 16) : 72
        color: root.isVideo ? "black" : Theme.accentLight
        VideoOutput {
            anchors.fill: parent
            visible: root.isVideo
            source: player
        }
        Row {
            visible: !root.isVideo
            anchors.centerIn: parent
            spacing: 4
            // A small level meter that moves while the sound plays.
            Repeater {
                model: 16
                delegate: Rectangle {
                    width: 6
                    radius: 3
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.accentColor
                    opacity: 0.35 + 0.65 * ((index * 7) % 5) / 4
                    height: player.playbackState === MediaPlayer.PlayingState
                            ? 10 + 30 * Math.abs(Math.sin((player.position / 180) + index)) : 10
                }
            }
        }
    }

    Column {
        id: controls
        anchors.top: screen.bottom; anchors.topMargin: 10
        anchors.left: parent.left; anchors.leftMargin: Theme.panelMargin
        anchors.right: parent.right; anchors.rightMargin: Theme.panelMargin
        spacing: Theme.spacingTight
        Slider {
            id: seek
            objectName: "mediaPosition"
            width: parent.width
            from: 0
            to: Math.max(1, player.duration)
            value: pressed ? value : player.position
            enabled: player.seekable
            onMoved: player.seek(value)
        }
        Item {
            width: parent.width
            height: 34
            Row {
                spacing: Theme.spacingNormal
                anchors.verticalCenter: parent.verticalCenter
                ExerciseButton {
                    objectName: "mediaPlay"
                    icon: player.playbackState === MediaPlayer.PlayingState ? "media-pause.svg" : "media-play.svg"
                    text: ""
                    implicitWidth: 40
                    tip: player.playbackState === MediaPlayer.PlayingState ? "暂停" : "播放"
                    enabled: root.currentUrl !== ""
                    onClicked: player.playbackState === MediaPlayer.PlayingState ? player.pause() : player.play()
                }
                ExerciseButton {
                    objectName: "mediaStop"
                    icon: "media-stop.svg"
                    text: ""
                    implicitWidth: 40
                    tip: "停止"
                    enabled: root.currentUrl !== ""
                    onClicked: player.stop()
                }
            }
            Text {
                objectName: "mediaTime"
                textFormat: Text.PlainText
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: root.timeText(player.position) + " / " + root.timeText(player.duration)
                color: Theme.secondaryTextColor
                font.pixelSize: Theme.fontSmall
                font.family: Theme.font(Qt.fontFamilies())
            }
        }
    }

    ListView {
        id: list
        anchors.top: controls.bottom; anchors.topMargin: 8
        anchors.bottom: parent.bottom; anchors.bottomMargin: 8
        anchors.left: parent.left; anchors.leftMargin: 10
        anchors.right: parent.right; anchors.rightMargin: 10
        clip: true
        spacing: 4
        model: root.files
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            objectName: "media_" + index
            readonly property bool current: modelData.fileUrl === root.currentUrl
            width: list.width
            height: 36
            radius: Theme.radiusSmall
            color: current ? Theme.accentLight : (fileMouse.containsMouse ? Theme.hoverColor : "transparent")
            Image {
                id: fileIcon
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 16; height: 16
                sourceSize: Qt.size(32, 32)
                source: /\.(mp4|mov|avi|flv|mkv|webm)(\?|$)/i.test(modelData.fileUrl) ? "icons/media-video.svg" : "icons/media-audio.svg"
            }
            Text {
                textFormat: Text.PlainText
                anchors.left: fileIcon.right; anchors.leftMargin: 8
                anchors.right: parent.right; anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.fileName
                elide: Text.ElideRight
                color: parent.current ? Theme.accentColor : Theme.textColor
                font.pixelSize: Theme.fontNormal
                font.family: Theme.font(Qt.fontFamilies())
            }
            MouseArea { id: fileMouse; anchors.fill: parent; hoverEnabled: true; onClicked: root.play(modelData.fileName, modelData.fileUrl) }
        }
    }
}
