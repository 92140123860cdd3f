import QtQuick 2.7
import QtQuick.Window 2.2
import QtQuick.Controls 2.2
import CurriculumData 1.0
import TrailBoard 1.0
import MxResLoader 1.0

Window {
    id: root
    visible: true
    x: fullWidthX
    y: fullHeightY
    width: fullWidth
    height: fullHeight
    title: curriculum.curriculumName
    color: "#f4f6f8"

    // One scale for every size of the window.
    readonly property real heightRates: fullHeight / 900
    readonly property real widthRates: fullWidth / 1440
    // Height of the whole courseware picture (pixels at board scale) and the
    // scroll offset in board heights.
    property real pictureHeight: 0
    property real pictureOffset: 0
    property string promptText: ""

    CurriculumData { id: curriculum }
    MxResLoader { id: resLoader }

    // ---------------------------------------------------------------- top bar
    Rectangle {
        id: topBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 55 * heightRates
        color: "#ffffff"

        Row {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 16 * widthRates
            spacing: 24 * widthRates

            Text {
                text: curriculum.curriculumName
                font.pixelSize: 20 * heightRates
                font.bold: true
                color: "#222"
            }
            Text {
                text: curriculum.startToEndTime + "  (" + curriculum.courseTimeTotalLength + " min)"
                font.pixelSize: 15 * heightRates
                color: "#555"
            }
            Text {
                text: qsTr("Teacher: ") + curriculum.getUserInfo("0").userName
                font.pixelSize: 15 * heightRates
                color: "#333"
            }
            Repeater {
                model: curriculum.listAllUserId.slice(1)
                Text {
                    text: qsTr("Student: ") + curriculum.getUserName(modelData)
                          + " (" + curriculum.getUserType(modelData) + ")"
                    font.pixelSize: 15 * heightRates
                    color: "#333"
                }
            }
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 16 * widthRates
            anchors.verticalCenter: parent.verticalCenter
            text: root.promptText
            font.pixelSize: 14 * heightRates
            color: "#ff5000"
        }
    }

    // ---------------------------------------------------------------- tools
    Column {
        id: toolbar
        anchors.left: parent.left
        anchors.leftMargin: 8 * widthRates
        anchors.top: topBar.bottom
        anchors.topMargin: 12 * heightRates
        spacing: 6 * heightRates

        Grid {
            columns: 2
            spacing: 4
            Repeater {
                model: ["#000000", "#ff0000", "#ffd800", "#00aeef", "#aaaaaa", "#363aee", "#84c000", "#ff00ff"]
                Rectangle {
                    width: 26 * heightRates
                    height: width
                    radius: width / 2
                    color: modelData
                    border.color: "#888"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: trailBoard.setPenColor(index)
                    }
                }
            }
        }
        Repeater {
            model: [{ label: qsTr("Thin"), size: 0.000977 }, { label: qsTr("Medium"), size: 0.003906 },
                    { label: qsTr("Thick"), size: 0.007812 }]
            Button {
                text: modelData.label
                width: 72 * widthRates
                onClicked: trailBoard.changeBrushSize(modelData.size)
            }
        }
        Button { text: qsTr("Eraser"); width: 72 * widthRates; onClicked: trailBoard.setCursorShapeTypes(2) }
        Button { text: qsTr("Small eraser"); width: 72 * widthRates; onClicked: trailBoard.setCursorShapeTypes(1) }
        Button { text: qsTr("Pointer"); width: 72 * widthRates; onClicked: trailBoard.setCursorShapeTypes(4) }
        Button { text: qsTr("Undo"); width: 72 * widthRates; onClicked: trailBoard.undo() }
        Button { text: qsTr("Clear"); width: 72 * widthRates; onClicked: trailBoard.clearScreen() }
        Repeater {
            model: [qsTr("Ellipse"), qsTr("Line"), qsTr("Triangle"), qsTr("Square")]
            Button {
                text: modelData
                width: 72 * widthRates
                onClicked: boardArea.openShapePanel(index + 1)
            }
        }
    }

    // ---------------------------------------------------------------- whiteboard area
    Rectangle {
        id: boardArea
        // The board is the reference board size, so pictures fit it exactly.
        width: midWidth * 0.82
        height: midHeight * 0.82
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: topBar.bottom
        anchors.topMargin: 12 * heightRates
        color: "#ffffff"
        clip: true

        property var shapePanel: null

        function openShapePanel(shape) {
            if (shapePanel)
                shapePanel.destroy()
            var frame = shape === 1 ? resLoader.ellipsePanelFrame : resLoader.polygonPanelFrame
            if (frame === "")
                return
            shapePanel = Qt.createQmlObject(frame, panelHost, "shapePanel")
            shapePanel.anchors.fill = panelHost
            if (shape === 1)
                shapePanel.initShape()
            else
                shapePanel.initShape(shape)
            shapePanel.confirmed.connect(function(contents) {
                trailBoard.drawLocalGraphic(contents, boardArea.height, 0)
                closeShapePanel()
            })
            shapePanel.cancelled.connect(closeShapePanel)
        }
        function closeShapePanel() {
            if (shapePanel)
                shapePanel.destroy()
            shapePanel = null
        }

        Image {
            id: coursewareImage
            objectName: "coursewareImage"
            visible: false
            cache: false
            width: parent.width
            height: implicitWidth > 0 ? implicitHeight * parent.width / implicitWidth : 0
            fillMode: Image.Stretch
        }

        TrailBoard {
            id: trailBoard
            anchors.fill: parent
            z: 12
            clip: true

            onSigSendUrl: function(urls, width, height, isLongImg, questionId) {
                root.pictureOffset = 0
                scrollHandle.y = 0
                var url = urls.replace("https", "http")
                if (url === "") {
                    coursewareImage.visible = false
                    root.pictureHeight = 0
                    return
                }
                trailBoard.getOffsetImage(url, root.pictureOffset)
            }
            onSigCurrentImageHeight: function(imageHeight) {
                root.pictureHeight = imageHeight
                trailBoard.getOffSetImage(0, root.pictureOffset, 1)
            }
            onSigOffsetY: function(offsetY) {
                root.pictureOffset = Math.abs(offsetY)
                if (root.pictureHeight > 0)
                    scrollHandle.y = scrollTrack.height * root.pictureOffset * boardArea.height / root.pictureHeight
            }
            onSigCursorPointer: function(statues, pointx, pointy) {
                pointerImage.x = pointx
                pointerImage.y = pointy
                pointerImage.visible = statues
            }
            onSigMouseRelease: pointerTimer.restart()
            onSigPointerPosition: function(xPoint, yPoint) {
                remotePointer.x = xPoint * boardArea.width
                remotePointer.y = yPoint * boardArea.height
                remotePointer.visible = true
                pointerTimer.restart()
            }
            onSigPromptInterface: function(interfaces) { root.promptText = interfaces }
            onSigIsCourseWare: root.promptText = qsTr("A courseware page cannot be deleted")
            onSigOneStartClass: coursewareImage.visible = false
            onSigChangeCurrentPage: function(currentPage) { pageBar.currentPage = currentPage }
            onSigChangeTotalPage: function(totalPage) { pageBar.totalPage = totalPage }
        }

        Connections {
            target: getOffSetImage
            function onReShowOffsetImage(width, height) {
                coursewareImage.source = "image://offsetImage/" + Math.random()
                coursewareImage.visible = width > 0 && height > 0
            }
        }

        Item {
            id: panelHost
            anchors.fill: parent
            z: 13
        }

        Rectangle {
            id: pointerImage
            visible: false
            width: 12
            height: 12
            radius: 6
            color: "#ff5000"
            z: 14
        }
        Rectangle {
            id: remotePointer
            visible: false
            width: 12
            height: 12
            radius: 6
            color: "#00aeef"
            z: 14
        }
        Timer {
            id: pointerTimer
            interval: 3000
            onTriggered: {
                pointerImage.visible = false
                remotePointer.visible = false
            }
        }

        // Scrollbar of a picture taller than the board.
        Rectangle {
            id: scrollTrack
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 8 * widthRates
            z: 15
            color: "#20000000"
            visible: root.pictureHeight > boardArea.height + 1

            Rectangle {
                id: scrollHandle
                width: parent.width
                height: root.pictureHeight > 0 ? parent.height * boardArea.height / root.pictureHeight : parent.height
                radius: width / 2
                color: "#80000000"

                MouseArea {
                    anchors.fill: parent
                    drag.target: parent
                    drag.axis: Drag.YAxis
                    drag.minimumY: 0
                    drag.maximumY: scrollTrack.height - scrollHandle.height
                    onReleased: {
                        var offset = scrollHandle.y / scrollTrack.height * root.pictureHeight / boardArea.height
                        root.pictureOffset = offset
                        trailBoard.updataScrollMap(-offset)
                        trailBoard.getOffSetImage(0, offset, 1)
                    }
                }
            }
        }
    }

    // ---------------------------------------------------------------- pages
    Row {
        id: pageBar
        anchors.top: boardArea.bottom
        anchors.topMargin: 8 * heightRates
        anchors.horizontalCenter: boardArea.horizontalCenter
        spacing: 8 * widthRates

        property int currentPage: 0
        property int totalPage: 1

        Button { text: qsTr("Add page"); onClicked: trailBoard.addPage() }
        Button { text: qsTr("Delete page"); onClicked: trailBoard.deletePage() }
        Button { text: "<"; enabled: pageBar.currentPage > 0; onClicked: trailBoard.goPage(pageBar.currentPage - 1) }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: (pageBar.currentPage + 1) + " / " + pageBar.totalPage
            font.pixelSize: 16 * heightRates
        }
        Button {
            text: ">"
            enabled: pageBar.currentPage + 1 < pageBar.totalPage
            onClicked: trailBoard.goPage(pageBar.currentPage + 1)
        }
    }

    // ---------------------------------------------------------------- network
    NetworkPanel {
        anchors.left: parent.left
        anchors.leftMargin: 8 * widthRates
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12 * heightRates
        z: 20
        board: trailBoard
        heightRates: root.heightRates
    }
}
