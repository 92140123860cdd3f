import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import ReplayBoard 1.0

ApplicationWindow {
    id: window
    objectName: "playerWindow"
    visible: true
    width: 1280
    height: 800
    title: replay.title.length > 0 ? replay.title : "录播"
    color: "#2b2f36"
    // Started by the lobby: come to the front with the keys.
    Component.onCompleted: requestActivate()

    // The board keeps the classroom's 16:9 proportions inside the space above the bar.
    Item {
        id: stage
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: bar.top }
        Rectangle {
            id: paper
            objectName: "boardArea"
            color: "white"
            width: Math.min(stage.width, stage.height * 16 / 9)
            height: width * 9 / 16
            anchors.centerIn: parent
            clip: true
            // The picture at the board's width from the top, as the classroom shows it.
            Image {
                id: courseware
                objectName: "courseware"
                x: 0
                y: 0
                width: parent.width
                height: implicitWidth > 0 ? implicitHeight * width / implicitWidth : 0
                fillMode: Image.Stretch
                asynchronous: true
                cache: true
                smooth: true
                source: replay.pageUrl
            }
            ReplayBoard {
                id: board
                objectName: "replayBoard"
                anchors.fill: parent
                pictureRatio: courseware.status === Image.Ready && paper.height > 0 ? courseware.height / paper.height : 0
                Component.onCompleted: replay.board = board
            }
        }
    }

    Rectangle {
        id: bar
        objectName: "timelineBar"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 64
        color: "#1f2228"
        RowLayout {
            anchors.fill: parent
            anchors.margins: 8
            spacing: 10
            Button {
                id: playButton
                objectName: "playButton"
                text: replay.playing ? "暂停" : "播放"
                focusPolicy: Qt.NoFocus
                onClicked: replay.togglePlay()
            }
            Label {
                objectName: "timeLabel"
                color: "white"
                text: replay.formatTime(replay.position) + " / " + replay.formatTime(replay.duration)
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Slider {
                    id: slider
                    objectName: "timeSlider"
                    anchors.fill: parent
                    focusPolicy: Qt.NoFocus
                    from: 0
                    to: Math.max(1, replay.duration)
                    value: replay.position
                    onMoved: replay.seek(value)
                }
                // A mark at every page turn.
                Repeater {
                    model: replay.pageTurns
                    Rectangle {
                        width: 2
                        height: 14
                        color: "#f0a020"
                        y: (parent.height - height) / 2
                        x: slider.leftPadding + slider.availableWidth * modelData / Math.max(1, replay.duration) - 1
                    }
                }
            }
            Label {
                objectName: "pageLabel"
                color: "white"
                text: "第 " + (replay.currentPage + 1) + " / " + replay.totalPage + " 页"
            }
            ComboBox {
                id: speedBox
                objectName: "speedBox"
                focusPolicy: Qt.NoFocus
                model: ["1×", "1.5×", "2×"]
                property var speeds: [1.0, 1.5, 2.0]
                onActivated: replay.speed = speeds[index]
                implicitWidth: 90
            }
            Button {
                objectName: "exportMomentButton"
                text: "导出此刻"
                focusPolicy: Qt.NoFocus
                onClicked: replay.exportMoment(replay.suggestedPdfPath(false))
            }
            Button {
                objectName: "exportLessonButton"
                text: "导出全部"
                focusPolicy: Qt.NoFocus
                onClicked: replay.exportLesson(replay.suggestedPdfPath(true))
            }
        }
    }

    Label {
        objectName: "exportMessage"
        anchors { right: parent.right; bottom: bar.top; margins: 8 }
        color: "white"
        text: replay.exportMessage
        textFormat: Text.PlainText
        visible: text.length > 0
        padding: 6
        background: Rectangle { color: "#dd1f2228"; radius: 4 }
    }

    Shortcut { sequence: "Space"; onActivated: replay.togglePlay() }
    Shortcut { sequence: StandardKey.MoveToPreviousChar; onActivated: replay.jump(-10000) }
    Shortcut { sequence: StandardKey.MoveToNextChar; onActivated: replay.jump(10000) }
    Shortcut { sequence: "PgUp"; onActivated: replay.previousTurn() }
    Shortcut { sequence: "PgDown"; onActivated: replay.nextTurn() }
    Shortcut { sequence: "Escape"; onActivated: window.close() }
}
