import QtQuick 2.7
import ExternalCallChanncel 1.0
import VideoRender 1.0

// The lesson's video column: one tile per roster entry (the first entry is
// the teacher) and the user's own camera, with the teacher's volume.
// It starts the media when shown and follows supplier changes announced
// through the board's prompts.
Column {
    id: column
    property var board: null
    property var userIds: []
    property string teacherId: ""
    property real tileWidth: 180
    property real tileHeight: 135
    property int volumeLevel: 0      // 0..8
    spacing: 6

    ExternalCallChanncel {
        id: mediaChannel
        onSigAudioVolumeIndication: column.volumeLevel = totalVolume
    }

    Connections {
        target: column.board
        ignoreUnknownSignals: true
        function onSigPromptInterface(interfaces) {
            if (interfaces === "changedWay")
                mediaChannel.changeChanncel()
            else if (interfaces === "StayInclass")
                mediaChannel.setStayInclassroom()
        }
    }

    Timer {
        interval: 300
        running: true
        onTriggered: mediaChannel.initVideoChancel()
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
    }
}
