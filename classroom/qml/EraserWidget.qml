import QtQuick 2.7
import QtQuick.Controls 2.2
import "Theme.js" as Theme

// Eraser pop-over: big or small eraser, and clearing the page (which the
// window confirms first).
PopoverFrame {
    id: eraser
    objectName: "eraserWidget"
    title: qsTr("橡皮擦")
    property var board: null
    property int eraserType: 0           // 2 big, 1 small, 0 none chosen
    signal clearRequested()

    function reset() { eraserType = 0 }

    Row {
        spacing: 8 * eraser.heightRates
        Repeater {
            model: [{ type: 2, icon: "bigeraser", label: qsTr("大橡皮") },
                    { type: 1, icon: "smalleraser", label: qsTr("小橡皮") },
                    { type: 0, icon: "clear", label: qsTr("清屏") }]
            Rectangle {
                objectName: modelData.type === 0 ? "eraserClear" : (modelData.type === 2 ? "eraserBig" : "eraserSmall")
                width: 60 * eraser.heightRates
                height: 58 * eraser.heightRates
                radius: Theme.radiusMedium
                color: modelData.type !== 0 && eraser.eraserType === modelData.type ? Theme.accentColor : Theme.toolColor
                Column {
                    anchors.centerIn: parent
                    spacing: 2
                    Image {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 24 * eraser.heightRates
                        height: width
                        sourceSize: Qt.size(width, height)
                        source: "icons/" + modelData.icon + ".svg"
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: modelData.label
                        color: Theme.barTextColor
                        font.pixelSize: Theme.fontSmall * eraser.heightRates
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (modelData.type === 0) {
                            eraser.clearRequested()
                            return
                        }
                        eraser.eraserType = modelData.type
                        if (eraser.board)
                            eraser.board.setCursorShapeTypes(modelData.type)
                    }
                }
            }
        }
    }
}
