import QtQuick 2.7
import "Theme.js" as Theme

// Pen pop-over: eight colours and three widths, applied to the board.
PopoverFrame {
    id: brush
    objectName: "brushWidget"
    title: qsTr("画笔")
    property var board: null
    property int colorIndex: 0
    property real brushWidth: 0.000977

    readonly property var palette: ["#000000", "#ff0000", "#ffd800", "#00aeef",
                                    "#aaaaaa", "#363aee", "#84c000", "#ff00ff"]
    readonly property var widths: [0.000977, 0.003906, 0.007812]

    // Sends the chosen colour and width to the board again.
    function reapply() {
        if (!board)
            return
        board.setPenColor(colorIndex)
        board.changeBrushSize(brushWidth)
    }

    Column {
        spacing: 10 * brush.heightRates
        Grid {
            columns: 4
            spacing: 8 * brush.heightRates
            Repeater {
                model: brush.palette
                Rectangle {
                    objectName: "penColor" + index
                    width: 26 * brush.heightRates
                    height: width
                    radius: width / 2
                    color: modelData
                    border.width: brush.colorIndex === index ? 3 : 1
                    border.color: brush.colorIndex === index ? Theme.accentColor : Theme.lineColor
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            brush.colorIndex = index
                            if (brush.board)
                                brush.board.setPenColor(index)
                        }
                    }
                }
            }
        }
        Row {
            spacing: 8 * brush.heightRates
            Repeater {
                model: brush.widths
                Rectangle {
                    objectName: "penWidth" + index
                    width: 38 * brush.heightRates
                    height: 30 * brush.heightRates
                    radius: Theme.radiusSmall
                    color: brush.brushWidth === modelData ? Theme.accentLight : "transparent"
                    border.color: brush.brushWidth === modelData ? Theme.accentColor : Theme.lineColor
                    Rectangle {
                        anchors.centerIn: parent
                        width: 22 * brush.heightRates
                        height: 2 + index * 3
                        radius: height / 2
                        color: brush.palette[brush.colorIndex]
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            brush.brushWidth = modelData
                            if (brush.board)
                                brush.board.changeBrushSize(modelData)
                        }
                    }
                }
            }
        }
    }
}
