import QtQuick 2.7
import ExternalCallChanncel 1.0
import VideoRender 1.0

// The lesson's video column: one tile per roster entry (the first entry is
// the teacher) and the user's own camera, with the teacher's volume.
// The media starts with the lesson (never for a finished lesson), follows
// the room's supplier orders and the line changes, and reports the own
// camera and microphone to the room.
Column {
    id: column
    property var board: null
    property var userIds: []
    property string teacherId: ""
    property real tileWidth: 180
    property real tileHeight: 135
    property int volumeLevel: 0      // 0..8
    // false when the window routes the board's prompts through handlePrompt.
    property bool followBoardPrompts: true
    // Name shown on a tile (none when unset).
    property var nameOf: null
    readonly property alias channel: mediaChannel
    // "online|camera|microphone" of a roster entry for the tile's state line
    // (none when unset); asked again on every device or presence change.
    property var stateOf: null
    property int stateTick: 0
    // The own devices, "1" on.
    property string cameraState: "1"
    property string microphoneState: "1"
    // The media channel was entered (the lesson started) / left for a line change.
    property bool mediaStarted: false
    property bool mediaLeftForLine: false
    spacing: 6

    // Prompts of the media layer for the window's prompt layer.
    signal mediaPrompt(string code)

    // The lesson started: enter the channel of the current aisle, once.
    function startMedia() {
        if (mediaStarted || (typeof lessonIsFinished !== "undefined" && lessonIsFinished))
            return
        mediaStarted = true
        mediaChannel.initVideoChancel()
    }
    // The room ordered another supplier; before the lesson the order is only stored.
    function switchSupplier() {
        if (mediaStarted && !mediaLeftForLine)
            mediaChannel.changeChanncel()
    }
    // Channel B belongs to the line: it is left before the link moves.
    function leaveForLineChange(aisle) {
        if (!mediaStarted || mediaLeftForLine || aisle !== "2")
            return
        mediaLeftForLine = true
        mediaChannel.exitWayB()
    }
    // The room is synchronised on the new line: enter the channel again.
    function rejoinAfterLineChange() {
        if (!mediaLeftForLine)
            return
        mediaLeftForLine = false
        mediaChannel.initVideoChancel()
    }
    function reportDevices() {
        if (board)
            board.setOperationVideoOrAudio("0", cameraState, microphoneState)
    }
    function setCamera(on) {
        cameraState = on ? "1" : "0"
        mediaChannel.closeVideo(cameraState)
        reportDevices()
    }
    function setMicrophone(on) {
        microphoneState = on ? "1" : "0"
        mediaChannel.closeAudio(microphoneState)
        reportDevices()
    }

    function handlePrompt(interfaces) {
        if (interfaces === "changedWay")
            switchSupplier()
        else if (interfaces === "StayInclass")
            mediaChannel.setStayInclassroom()
        else if (interfaces === "68" || interfaces === "b_Online" || interfaces === "63" || interfaces === "64")
            stateTick += 1
    }

    ExternalCallChanncel {
        id: mediaChannel
        onSigAudioVolumeIndication: column.volumeLevel = totalVolume
        // In the media room: the room learns that the student entered it.
        onSigCreateClassroom: if (column.board) column.board.sendEnterRoom()
        onCreateRoomFail: column.mediaPrompt("createRoomFail")
        onSigAisleFinished: column.reportDevices()
    }

    Connections {
        target: column.followBoardPrompts ? column.board : null
        ignoreUnknownSignals: true
        function onSigPromptInterface(interfaces) { column.handlePrompt(interfaces) }
    }

    // Presence and devices change with room events; the tiles look again now and then.
    Timer {
        interval: 3000
        repeat: true
        running: column.stateOf !== null
        onTriggered: column.stateTick += 1
    }

    Repeater {
        model: column.userIds
        Rectangle {
            width: column.tileWidth
            height: column.tileHeight
            color: "#1f2a35"
            clip: true
            VideoRender {
                objectName: "videoTile" + index
                anchors.fill: parent
                imageId: modelData === "0" ? column.teacherId : modelData
            }
            Rectangle {
                visible: column.nameOf !== null && nameText.text !== ""
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.margins: 4
                width: nameText.implicitWidth + 10
                height: nameText.implicitHeight + 4
                radius: 3
                color: "#80000000"
                Text {
                    id: nameText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: column.nameOf ? (index === 0 ? qsTr("老师 ") : "") + column.nameOf(modelData) : ""
                    color: "#ffffff"
                    font.pixelSize: 12
                }
            }
            // offline or camera off: said over the (frozen or empty) picture
            Rectangle {
                readonly property var parts: column.stateOf ? (column.stateTick, String(column.stateOf(modelData)).split("|")) : []
                readonly property string note: parts.length < 3 ? "" : parts[0] === "0" ? qsTr("不在教室")
                                              : parts[1] === "0" ? qsTr("摄像头已关闭") : ""
                visible: note !== ""
                anchors.centerIn: parent
                width: noteText.implicitWidth + 16
                height: noteText.implicitHeight + 8
                radius: 4
                color: "#a0000000"
                Text {
                    id: noteText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: parent.note
                    color: "#ffffff"
                    font.pixelSize: 12
                }
            }
            // the teacher's volume, eight steps
            Row {
                visible: index === 0
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.margins: 4
                spacing: 2
                Repeater {
                    model: 8
                    Rectangle {
                        width: 5
                        height: 4 + index * 1.5
                        anchors.bottom: parent.bottom
                        color: index < column.volumeLevel ? "#5fd35f" : "#50ffffff"
                    }
                }
            }
        }
    }

    // the user's own camera (or the placeholder)
    Rectangle {
        width: column.tileWidth
        height: column.tileHeight
        color: "#1f2a35"
        clip: true
        VideoRender {
            objectName: "ownVideoTile"
            anchors.fill: parent
            imageId: "0"
        }
        Rectangle {
            visible: column.nameOf !== null
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: 4
            width: ownName.implicitWidth + 10
            height: ownName.implicitHeight + 4
            radius: 3
            color: "#80000000"
            Text {
                id: ownName
                anchors.centerIn: parent
                text: qsTr("我")
                color: "#ffffff"
                font.pixelSize: 12
            }
        }
    }
}
