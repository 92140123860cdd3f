import QtQuick 2.7
import QtQuick.Controls 2.2
import TrailBoard 1.0
import ScreenshotSaveImage 1.0
import MxResLoader 1.0
import "Theme.js" as Theme

// The whiteboard area: the page's courseware picture with its scrollbar, the
// board on top of it, the shape panels, the pointers, the emotion picture,
// the network-lost overlay and the screenshot cutter.
Rectangle {
    id: area
    objectName: "trailBoardBackground"
    color: Theme.boardColor
    clip: true

    property alias board: trailBoard
    property real heightRates: 1

    // The page picture: full height in board heights (pictureRatio) and in
    // pixels of this area, scroll offset in board heights, and the url the
    // board was last asked to show. The picture is cut at a reference board
    // size and scaled to the area, so its height follows the area's.
    property real pictureRatio: 0
    readonly property real pictureHeight: pictureRatio * height
    property real pictureOffset: 0
    property string currentUrl: ""
    property bool isLongImage: false
    property bool isScreenshotPicture: false
    property real screenshotWidthRate: 1
    property real screenshotHeightRate: 1
    readonly property bool scrollbarShown: pictureHeight - height >= 1

    property bool networkLost: false
    property bool screenshotInProgress: false

    signal pictureUploadFailed()
    signal promptInterface(string interfaces)

    // ---------------------------------------------------------------- picture
    Image {
        id: coursewareImage
        objectName: "coursewareImage"
        visible: false
        cache: false
        x: 0
        y: 0
        width: area.isScreenshotPicture ? area.width * area.screenshotWidthRate : area.width
        // The window of a picture is one board high at most; a picture that
        // high (to within the rounding of the reference sizes) is scaled to
        // the board's height itself, so no empty row stays below it.
        height: area.isScreenshotPicture ? area.height * area.screenshotHeightRate
                                         : area.pictureRatio > 0 ? area.height * (area.pictureRatio >= 0.99 ? 1 : area.pictureRatio)
                                         : (implicitWidth > 0 ? implicitHeight * area.width / implicitWidth : 0)
        fillMode: Image.Stretch
        smooth: true
    }

    Connections {
        target: getOffSetImage
        function onReShowOffsetImage(width, height) {
            coursewareImage.source = "image://offsetImage/" + Math.random()
            coursewareImage.visible = area.currentUrl !== "" && width > 0 && height > 0
        }
    }

    // Asks the board for the picture again (after the area changed size).
    function reloadPicture() {
        if (currentUrl !== "")
            trailBoard.getOffsetImage(currentUrl, pictureOffset)
    }
    // A board grown past its normal reference size has its picture cut at
    // the enlarged size (and back): cut again once a resize settles.
    Timer {
        id: resizeReload
        interval: 150
        onTriggered: area.reloadPicture()
    }
    onHeightChanged: resizeReload.restart()

    // Handle y for a scroll offset (in board heights) and back.
    function handleYForOffset(offset) {
        if (pictureHeight <= 0)
            return 0
        return scrollTrack.height * offset * area.height / pictureHeight
    }
    function offsetForHandleY(handleY) {
        if (scrollTrack.height <= 0 || area.height <= 0)
            return 0
        return handleY / scrollTrack.height * pictureHeight / area.height
    }
    // Scrolls locally and tells the others, as a release of the handle does.
    function scrollTo(offset) {
        scrollHandle.y = Math.max(0, Math.min(scrollTrack.height - scrollHandle.height, handleYForOffset(offset)))
        applyHandle()
    }
    function applyHandle() {
        var offset = offsetForHandleY(scrollHandle.y)
        pictureOffset = offset
        trailBoard.updataScrollMap(-offset)
        trailBoard.getOffSetImage(0, offset, 1)
    }

    // ---------------------------------------------------------------- board
    TrailBoard {
        id: trailBoard
        objectName: "trailBoard"
        anchors.fill: parent
        z: 12
        clip: true
        visible: !area.networkLost

        onSigSendUrl: function(urls, width, height, isLongImg, questionId) {
            area.pictureOffset = 0
            scrollHandle.y = 0
            var url = urls.replace("https", "http")
            area.currentUrl = url
            area.isLongImage = !(questionId === "" || questionId === "-1" || questionId === "-2")
            area.isScreenshotPicture = url !== "" && width < 1 && height < 1
            area.screenshotWidthRate = area.isScreenshotPicture ? width : 1
            area.screenshotHeightRate = area.isScreenshotPicture ? height : 1
            if (url === "") {
                coursewareImage.visible = false
                area.pictureRatio = 0
                return
            }
            trailBoard.getOffsetImage(url, area.pictureOffset)
        }
        onSigCurrentImageHeight: function(imageHeight) {
            area.pictureRatio = trailBoard.pictureHeightRatio()
            trailBoard.getOffSetImage(0, area.pictureOffset, 1)
        }
        onSigOffsetY: function(offsetY) {
            area.pictureOffset = Math.abs(offsetY)
            scrollHandle.y = Math.abs(area.handleYForOffset(offsetY))
        }
        onSigCursorPointer: function(statues, pointx, pointy) {
            pointerImage.x = pointx
            pointerImage.y = pointy
            pointerImage.visible = statues
        }
        onSigMouseRelease: pointerTimer.restart()
        onSigPointerPosition: function(xPoint, yPoint) {
            remotePointer.x = xPoint * area.width
            remotePointer.y = yPoint * area.height
            remotePointer.visible = true
            pointerTimer.restart()
        }
        onSigNetworkOnline: function(online) {
            area.networkLost = !online
            if (!online && area.screenshotInProgress)
                area.cancelScreenshot()
        }
        onSigOneStartClass: coursewareImage.visible = false
        // A face sent by someone else in the room.
        onSigSendHttpUrl: function(urls) {
            var local = trailBoard.justImageIsExisting(urls)
            area.showEmotion(local !== "" ? local : urls)
        }
        onSigPromptInterface: function(interfaces) { area.promptInterface(interfaces) }
    }

    // Host of the shape panels (ellipse, line, triangle, quadrilateral).
    MxResLoader { id: resLoader }
    Item {
        id: panelHost
        objectName: "panelHost"
        anchors.fill: parent
        z: 13
    }
    property var shapePanel: null
    function openShapePanel(shape) {
        closeShapePanel()
        var frame = shape === 1 ? resLoader.ellipsePanelFrame : resLoader.polygonPanelFrame
        if (frame === "")
            return
        shapePanel = Qt.createQmlObject(frame, panelHost, "shapePanel")
        shapePanel.objectName = "shapePanel"
        shapePanel.anchors.fill = panelHost
        if (shape === 1)
            shapePanel.initShape()
        else
            shapePanel.initShape(shape)
        shapePanel.confirmed.connect(function(contents) {
            trailBoard.drawLocalGraphic(contents, area.height, coursewareImage.y)
            closeShapePanel()
        })
        shapePanel.cancelled.connect(closeShapePanel)
    }
    function closeShapePanel() {
        if (shapePanel)
            shapePanel.destroy()
        shapePanel = null
    }

    // ---------------------------------------------------------------- pointers, emotion
    Image {
        id: pointerImage
        objectName: "pointerImage"
        visible: false
        width: 22 * area.heightRates
        height: width
        sourceSize: Qt.size(width, height)
        source: "icons/pointer-mark.svg"
        z: 14
    }
    Image {
        id: remotePointer
        visible: false
        width: 22 * area.heightRates
        height: width
        sourceSize: Qt.size(width, height)
        source: "icons/pointer-mark.svg"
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

    AnimatedImage {
        id: emotionImage
        objectName: "emotionImage"
        anchors.centerIn: parent
        width: 120 * area.heightRates
        height: width
        fillMode: Image.PreserveAspectFit
        visible: false
        z: 15
        playing: visible
    }
    Timer {
        id: emotionTimer
        interval: 3000
        onTriggered: emotionImage.visible = false
    }
    function showEmotion(source) {
        if (!source)
            return
        emotionImage.source = source
        emotionImage.visible = true
        emotionTimer.restart()
    }

    // Not-listening reminder and other short notes on the board.
    Rectangle {
        id: boardNote
        objectName: "boardNote"
        property alias text: boardNoteText.text
        anchors.top: parent.top
        anchors.topMargin: 16 * area.heightRates
        anchors.horizontalCenter: parent.horizontalCenter
        width: boardNoteText.implicitWidth + 32 * area.heightRates
        height: 34 * area.heightRates
        radius: height / 2
        color: Theme.overlayColor
        visible: false
        z: 16
        Text {
            id: boardNoteText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            color: "#ffffff"
            font.pixelSize: Theme.fontNormal * area.heightRates
        }
        Timer {
            id: boardNoteTimer
            interval: 3000
            onTriggered: boardNote.visible = false
        }
    }
    function showNote(text) {
        boardNote.text = text
        boardNote.visible = true
        boardNoteTimer.restart()
    }

    // ---------------------------------------------------------------- scrollbar
    // The wheel scrolls a long picture a tenth of the area per notch; clicks
    // pass through to the board.
    MouseArea {
        anchors.fill: parent
        z: 13
        acceptedButtons: Qt.NoButton
        enabled: area.scrollbarShown && !area.networkLost
        onWheel: {
            var last = area.pictureRatio - 1
            var offset = area.pictureOffset - wheel.angleDelta.y / 120 * 0.1
            area.scrollTo(Math.max(0, Math.min(last, offset)))
        }
    }
    Rectangle {
        id: scrollTrack
        objectName: "scrollTrack"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 10 * area.heightRates
        z: 15
        color: "#14000000"
        visible: area.scrollbarShown && !area.networkLost

        Rectangle {
            id: scrollHandle
            objectName: "scrollHandle"
            x: 1
            width: parent.width - 2
            readonly property real ratio: area.pictureRatio > 0 ? area.pictureRatio : 1
            height: ratio >= 1 ? parent.height / ratio : parent.height * ratio
            radius: width / 2
            color: handleArea.pressed ? Theme.accentColor : "#80000000"

            MouseArea {
                id: handleArea
                anchors.fill: parent
                drag.target: parent
                drag.axis: Drag.YAxis
                drag.minimumY: 0
                drag.maximumY: scrollTrack.height - scrollHandle.height
                onReleased: area.applyHandle()
            }
        }
    }

    // ---------------------------------------------------------------- network lost
    Rectangle {
        id: networkLostOverlay
        objectName: "networkLostOverlay"
        anchors.fill: parent
        visible: area.networkLost
        color: Theme.areaColor
        z: 40
        Column {
            anchors.centerIn: parent
            spacing: 12 * area.heightRates
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64 * area.heightRates
                height: width
                sourceSize: Qt.size(width, height)
                source: "icons/network-lost.svg"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("网络已断开，正在重新连接...")
                color: Theme.secondaryTextColor
                font.pixelSize: Theme.fontLarge * area.heightRates
            }
        }
        MouseArea { anchors.fill: parent }   // nothing reaches the board meanwhile
    }

    // ---------------------------------------------------------------- screenshot
    ScreenshotSaveImage {
        id: screenshots
        onSigSendScreenshotName: function(paths) {
            cutter.source = "file://" + paths
            cutter.visible = true
            cutter.resetMark()
        }
    }

    // Grabs the area and lets the user mark the part to send. A request
    // while a cut is under way is ignored; returns whether it started.
    function beginScreenshot() {
        if (screenshotInProgress)
            return false
        screenshotInProgress = true
        screenshots.grabImage(area)
        return true
    }
    function cancelScreenshot() {
        cutter.visible = false
        cutter.source = ""
        screenshotInProgress = false
    }

    Item {
        id: cutter
        objectName: "screenshotCutter"
        anchors.fill: parent
        visible: false
        z: 30
        property alias source: grabbed.source
        property rect mark: Qt.rect(0, 0, 0, 0)
        function resetMark() { mark = Qt.rect(0, 0, 0, 0) }

        Image {
            id: grabbed
            anchors.fill: parent
            cache: false
        }
        // Dims everything but the marked rectangle.
        Rectangle { x: 0; y: 0; width: parent.width; height: cutter.mark.y; color: Theme.overlayColor }
        Rectangle { x: 0; y: cutter.mark.y + cutter.mark.height; width: parent.width; height: parent.height - y; color: Theme.overlayColor }
        Rectangle { x: 0; y: cutter.mark.y; width: cutter.mark.x; height: cutter.mark.height; color: Theme.overlayColor }
        Rectangle {
            x: cutter.mark.x + cutter.mark.width; y: cutter.mark.y
            width: parent.width - x; height: cutter.mark.height; color: Theme.overlayColor
        }
        Rectangle {
            x: cutter.mark.x; y: cutter.mark.y; width: cutter.mark.width; height: cutter.mark.height
            color: "transparent"
            border.color: Theme.accentColor
            border.width: 2
        }
        // The cut-out, grabbed to a file when confirmed.
        Item {
            id: cutOut
            x: cutter.mark.x; y: cutter.mark.y; width: cutter.mark.width; height: cutter.mark.height
            clip: true
            opacity: 0.01
            Image {
                x: -cutter.mark.x; y: -cutter.mark.y
                width: cutter.width; height: cutter.height
                source: grabbed.source
                cache: false
            }
        }
        MouseArea {
            id: markArea
            objectName: "screenshotMarkArea"
            anchors.fill: parent
            property point start
            cursorShape: Qt.CrossCursor
            onPressed: {
                start = Qt.point(Math.round(mouse.x), Math.round(mouse.y))
                cutter.mark = Qt.rect(start.x, start.y, 0, 0)
            }
            onPositionChanged: {
                var x1 = Math.round(Math.max(0, Math.min(start.x, mouse.x)))
                var y1 = Math.round(Math.max(0, Math.min(start.y, mouse.y)))
                var x2 = Math.round(Math.min(width, Math.max(start.x, mouse.x)))
                var y2 = Math.round(Math.min(height, Math.max(start.y, mouse.y)))
                cutter.mark = Qt.rect(x1, y1, x2 - x1, y2 - y1)
            }
        }
        Row {
            visible: cutter.mark.width > 4 && cutter.mark.height > 4
            x: Math.min(cutter.width - width - 4, cutter.mark.x + cutter.mark.width - width)
            y: Math.min(cutter.height - height - 4, cutter.mark.y + cutter.mark.height + 6)
            spacing: Theme.spacingTight
            Button {
                objectName: "screenshotSend"
                text: qsTr("发送")
                onClicked: area.sendMarkedScreenshot()
            }
            Button {
                objectName: "screenshotCancel"
                text: qsTr("取消")
                onClicked: area.cancelScreenshot()
            }
        }
        Text {
            visible: cutter.mark.width <= 4
            anchors.top: parent.top
            anchors.topMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("拖动鼠标选择要发送的区域，Esc 取消")
            color: "#ffffff"
            font.pixelSize: Theme.fontNormal * area.heightRates
        }
    }

    // Returns the window's picture uploader; set by the window.
    property var uploader: null
    function sendMarkedScreenshot() {
        var w = cutter.mark.width, h = cutter.mark.height
        cutOut.opacity = 1
        cutOut.grabToImage(function(result) {
            cutOut.opacity = 0.01
            var path = screenshots.tempGrabPicture
            if (!path || !result.saveToFile(path)) {
                area.cancelScreenshot()
                area.pictureUploadFailed()
                return
            }
            trailBoard.setPictureRate(w / area.width, h / area.height)
            // The uploader takes a percent-encoded path (as from a file url).
            if (area.uploader)
                area.uploader().uploadFileIamge(encodeURI(path))
            area.cancelScreenshot()
        })
    }
}
