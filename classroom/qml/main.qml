import QtQuick 2.7
import QtQuick.Window 2.2
import QtQuick.Controls 2.2
import CurriculumData 1.0
import LoadInforMation 1.0
import ZQHomeWorkManagerAdapter 1.0
import "Theme.js" as Theme

// The classroom window: top bar, tool column, whiteboard area, page bar,
// video column, the tool pop-overs and the prompt layer.
Window {
    id: root
    objectName: "classroomWindow"
    visible: true
    flags: Qt.Window | Qt.FramelessWindowHint
    title: "查看课件"
    color: Theme.areaColor

    width: Math.round(Screen.width * 0.7)
    height: Math.round(width * 655 / 966)
    x: Math.round((Screen.width - width) / 2)
    y: Math.round((Screen.height - height) / 2)

    // ================================================================ scale
    readonly property real widthRate: Screen.width * 0.8 / 966
    readonly property real heightRate: widthRate / 1.5337
    readonly property real widthRates: fullWidth / 1440
    readonly property real heightRates: fullHeight / 900
    // Sizes of the controls: the window scale, never below a readable size.
    readonly property real ui: Math.max(0.8, heightRate)
    readonly property real margin: 8 * ui

    // ================================================================ window state
    property bool isStartLesson: false
    property bool isShowEvaluation: false
    property int exerciseMode: 2          // 1 practice, 2 old courseware, 3 correcting, 4 browsing
    property string currentPlanId: ""
    property string currentColumnId: ""
    property string currentQuestionId: ""
    property int columnType: 0            // 0 knowledge, 1 question, 2 test practice
    property bool isSynFinished: false
    property bool isBlankPage: boardBackground.currentUrl === ""
    property bool isFullScreen: false
    property string userType: curriculum.getCurrentUserType()
    // The seat of this copy: "teacher" (courseware viewer), "student"
    // (tutorlive) or "auditor" (auditlive, watches and listens only).
    readonly property string seat: typeof liveRole === "undefined" ? "teacher" : liveRole
    readonly property bool liveSeat: seat !== "teacher"
    // A live seat's page right, as the teacher last answered ("70" granted).
    property bool hasPageRight: false
    // The teacher has ended the lesson ("65").
    property bool lessonOver: false
    // Views that ask the teacher's seat to decide: a live seat never shows them.
    readonly property var teacherOnlyCodes: ["4", "5", "8", "10", "11", "12", "14", "50"]
    // Where the link stands: connecting, entering, syncing, inclass, reconnecting, switching.
    property string connectionState: "connecting"
    property int openKey: 0               // toolbar key whose pop-over is open
    property bool leaving: false          // the student is leaving: the link is closed for good
    property bool kickedOut: false        // another copy of the account took the room
    onKickedOutChanged: kickedOut ? kickedOutTimer.start() : kickedOutTimer.stop()

    readonly property alias trailBoard: boardBackground.board

    CurriculumData { id: curriculum }
    // The homework service layer; no screen calls it yet.
    ZQHomeWorkManagerAdapter { id: homeworkManager; objectName: "homeworkManager" }

    // The media aisle in use ("1" channel A, "2" channel B): set at start,
    // by the room's supplier orders and by the network pop-over.
    property string currentAisle: curriculum.getUserChanncel() === "2" ? "2" : "1"

    // The picture uploader, made on first use (it reads the service settings).
    Loader {
        id: uploaderLoader
        active: false
        sourceComponent: Component {
            LoadInforMation {
                onSigUploadFileIamge: function(arrys) {
                    if (!arrys)
                        popupWidget.showToast("图片上传失败")
                }
                onSigSendUrlHttp: function(urls) {
                    if (urls !== "")
                        trailBoard.upLoadSendUrlHttp(urls)
                }
            }
        }
    }
    function pictureUploader() {
        uploaderLoader.active = true
        return uploaderLoader.item
    }

    // ================================================================ top bar
    Rectangle {
        id: topBar
        objectName: "topBar"
        visible: !root.isFullScreen
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: visible ? 55 * root.heightRate : 0
        color: Theme.barColor

        // Dragging the bar moves the frameless window.
        MouseArea {
            anchors.fill: parent
            onPressed: root.startSystemMove()
            onDoubleClicked: root.setFullScreen(!root.isFullScreen)
        }

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 16 * root.ui
            anchors.verticalCenter: parent.verticalCenter
            spacing: 16 * root.ui

            Text {
                objectName: "lessonTitle"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: curriculum.curriculumName !== "" ? curriculum.curriculumName : root.title
                color: Theme.barTextColor
                font.pixelSize: Theme.fontTitle * root.ui
                font.bold: true
                elide: Text.ElideRight
                width: Math.min(implicitWidth, topBar.width * 0.3)
            }
            Text {
                objectName: "lessonTime"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: curriculum.startToEndTime
                color: "#b8bec6"
                font.pixelSize: Theme.fontNormal * root.ui
            }
            Rectangle {
                id: connectionChip
                objectName: "connectionState"
                property string text: root.connectionText(root.connectionState)
                anchors.verticalCenter: parent.verticalCenter
                width: chipRow.width + 20 * root.ui
                height: 24 * root.ui
                radius: height / 2
                color: "#3a4048"
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6 * root.ui
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8 * root.ui
                        height: width
                        radius: width / 2
                        color: root.connectionState === "inclass" ? Theme.okColor
                             : (root.connectionState === "reconnecting" || root.connectionState === "switching")
                               ? Theme.errorColor : Theme.warnColor
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: connectionChip.text
                        color: Theme.barTextColor
                        font.pixelSize: Theme.fontSmall * root.ui
                    }
                }
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8 * root.ui
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6 * root.ui

            Text {
                id: wallClock
                objectName: "wallClock"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.barTextColor
                font.pixelSize: Theme.fontNormal * root.ui
                text: Qt.formatTime(new Date(), "hh:mm")
                Timer {
                    interval: 10000
                    repeat: true
                    running: true
                    onTriggered: wallClock.text = Qt.formatTime(new Date(), "hh:mm")
                }
            }
            Item { width: 8 * root.ui; height: 1 }
            NetworkPanel {
                id: networkMonitor
                anchors.verticalCenter: parent.verticalCenter
                board: root.trailBoard
                heightRates: root.ui * 1.1
                ownList: false
                textColor: Theme.barTextColor
                onOpened: root.handleFunctionKey(6)
                // Channel B is left before the link moves to another line and
                // entered again once the room is synchronised on the new one.
                onLineChanging: {
                    root.closePopovers()
                    videoTools.leaveMediaForLineChange(root.currentAisle)
                }
            }
            ToolIconButton {
                objectName: "settingsButton"
                size: 36 * root.ui
                icon: "settings"
                tip: qsTr("设置")
                active: settingsMenu.visible
                onClicked: settingsMenu.visible = !settingsMenu.visible
            }
            ToolIconButton {
                objectName: "fullScreenButton"
                size: 36 * root.ui
                icon: "fullscreen"
                tip: qsTr("放大白板 (Esc 退出)")
                onClicked: root.setFullScreen(true)
            }
            ToolIconButton {
                objectName: "minimizeButton"
                size: 36 * root.ui
                icon: "minimize"
                tip: qsTr("最小化")
                onClicked: root.showMinimized()
            }
            ToolIconButton {
                id: closeButton
                objectName: "closeButton"
                size: 36 * root.ui
                icon: "close"
                tip: qsTr("退出教室")
                onClicked: popupWidget.askExit()
            }
        }
    }

    function connectionText(state) {
        switch (state) {
        case "connecting": return qsTr("正在连接")
        case "entering": return qsTr("正在进入教室")
        case "syncing": return qsTr("正在同步")
        case "inclass": return root.lessonOver ? qsTr("已下课") : root.isStartLesson ? qsTr("上课中") : qsTr("已进入教室")
        case "reconnecting": return qsTr("正在重新连接")
        case "switching": return qsTr("正在切换线路")
        }
        return state
    }

    // ================================================================ settings menu
    // One ListElement and one case in settingsMenuTriggered add an entry.
    ListModel {
        id: settingsMenuModel
        ListElement { name: "fullScreen"; label: "放大白板" }
        ListElement { name: "network"; label: "网络检测" }
        ListElement { name: "workOrder"; label: "提交工单" }
        ListElement { name: "lessonMenu"; label: "课堂讲义" }
        ListElement { name: "courseware"; label: "课件列表" }
        ListElement { name: "media"; label: "教学音视频" }
        ListElement { name: "exportPdf"; label: "导出 PDF" }
        ListElement { name: "exit"; label: "退出教室" }
    }
    function settingsMenuTriggered(name) {
        settingsMenu.visible = false
        switch (name) {
        case "fullScreen": setFullScreen(true); break
        case "network": handleFunctionKey(6); break
        case "workOrder": handleFunctionKey(9); break
        case "lessonMenu": exerciseScreens.showLessonMenu(); break
        case "courseware": exerciseScreens.showCoursewareList(); break
        case "media": exerciseScreens.showMediaPlayer(); break
        case "exportPdf": exerciseScreens.exportPdf(); break
        case "exit": popupWidget.askExit(); break
        }
    }
    Rectangle {
        id: settingsMenu
        objectName: "settingsMenu"
        visible: false
        z: 900
        anchors.right: parent.right
        anchors.rightMargin: 90 * root.ui
        anchors.top: topBar.bottom
        width: 160 * root.ui
        height: menuColumn.height + 8
        radius: Theme.radiusMedium
        color: Theme.popoverColor
        border.color: Theme.lineColor
        Column {
            id: menuColumn
            y: 4
            width: parent.width
            Repeater {
                model: settingsMenuModel
                Rectangle {
                    objectName: "settingsMenu_" + model.name
                    width: menuColumn.width
                    height: 34 * root.ui
                    color: menuMouse.containsMouse ? Theme.accentLight : "transparent"
                    Text {
                        textFormat: Text.PlainText
                        x: 14 * root.ui
                        anchors.verticalCenter: parent.verticalCenter
                        text: model.label
                        color: Theme.textColor
                        font.pixelSize: Theme.fontNormal * root.ui
                    }
                    MouseArea {
                        id: menuMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: root.settingsMenuTriggered(model.name)
                    }
                }
            }
        }
    }

    // ================================================================ content area
    // The board keeps the shape of its reference size (16:9, or 16:10 for an
    // old lesson) and takes the largest size that fits beside the tool
    // column, above the page bar and, outside the enlarged view, beside a
    // video column of at least videoMinWidth; the video column takes the
    // width that is left. Pictures are cut at the reference sizes and scaled
    // to the board.
    readonly property real referenceBoardWidth: isFullScreen ? fullWidth * 0.89 : midWidth * 0.82
    readonly property real referenceBoardHeight: isFullScreen ? fullHeight * 0.89 : midHeight * 0.82
    readonly property real videoMinWidth: content.width * 0.12
    readonly property real boardSpaceWidth: content.width - (toolbar.x + toolbar.width + margin) - margin
                                            - (isFullScreen ? 0 : videoMinWidth + margin)
    readonly property real boardSpaceHeight: content.height - bottomBar.height - 3 * margin
    readonly property real boardWidth: referenceBoardHeight > 0
                                       ? Math.max(0, Math.min(boardSpaceWidth, boardSpaceHeight * referenceBoardWidth / referenceBoardHeight))
                                       : 0
    readonly property real boardHeight: referenceBoardWidth > 0 ? boardWidth * referenceBoardHeight / referenceBoardWidth : 0
    // Width the board leaves: the video column grows into it up to
    // videoMaxWidth; what remains is split on both sides of the board.
    readonly property real videoMaxWidth: 260 * ui
    readonly property real spareWidth: Math.max(0, boardSpaceWidth - boardWidth)
    readonly property real videoWidth: videoMinWidth + Math.min(spareWidth, videoMaxWidth - videoMinWidth)
    readonly property real boardSideSpace: isFullScreen ? 0 : Math.max(0, spareWidth - (videoWidth - videoMinWidth)) / 2

    Item {
        id: content
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        // ------------------------------------------------------------ tool column
        ToobarWidget {
            id: toolbar
            x: root.margin
            y: Math.max(root.margin, Math.min(boardBackground.y, content.height - height - root.margin))
            z: 50
            heightRates: root.ui
            activeKey: root.openKey
            // A student draws, erases and undoes while the teacher lends the
            // brush (the tools show only then); an auditor only looks at the line.
            shownKeys: root.seat === "auditor" ? [6]
                     : root.seat === "student" ? (root.trailBoard && root.trailBoard.canDraw ? [1, 2, 6, 8] : [6])
                     : [1, 2, 3, 4, 5, 6, 7, 8, 9]
            onSigSendFunctionKey: function(keys) { root.handleFunctionKey(keys) }
        }

        // ------------------------------------------------------------ whiteboard area
        TrailBoardBackground {
            id: boardBackground
            width: root.boardWidth
            height: root.boardHeight
            x: root.isFullScreen ? Math.max(toolbar.x + toolbar.width + root.margin, (content.width - width) / 2)
                                 : toolbar.x + toolbar.width + root.margin + root.boardSideSpace
            y: root.margin + Math.max(0, (root.boardSpaceHeight - height) / 2)
            heightRates: root.ui
            uploader: root.pictureUploader
            onPromptInterface: function(interfaces) { root.handlePrompt(interfaces) }
            onPictureUploadFailed: popupWidget.showToast("图片上传失败")
        }

        // ------------------------------------------------------------ page bar
        BottomToolbars {
            id: bottomBar
            x: boardBackground.x
            y: boardBackground.y + boardBackground.height + root.margin
            width: boardBackground.width
            board: root.trailBoard
            heightRates: root.ui
            exerciseMode: root.exerciseMode
            // Usable once the pages are synchronised ("22" enables them too).
            pageButtonsEnabled: root.isSynFinished
            canRequestPages: root.userType !== "TEA" && root.seat !== "auditor"
            canEditPages: !root.liveSeat
            canTurnPages: !root.liveSeat || root.hasPageRight
        }

        // ------------------------------------------------------------ video column
        VideoToolBackground {
            id: videoTools
            visible: !root.isFullScreen
            x: boardBackground.x + boardBackground.width + root.margin
            y: boardBackground.y
            width: root.videoWidth
            height: bottomBar.y + bottomBar.height - y
            board: root.trailBoard
            curriculum: curriculum
            heightRates: root.ui
            canPublish: root.seat !== "auditor"
            onMediaPrompt: function(code) { root.handlePrompt(code) }
        }

        Rectangle {
            objectName: "fullScreenTimer"
            visible: root.isFullScreen && videoTools.lessonStarted
            anchors.right: parent.right
            anchors.rightMargin: 2 * root.margin + 36 * root.ui
            anchors.top: parent.top
            anchors.topMargin: root.margin
            z: 70
            width: fullTimerText.implicitWidth + 20 * root.ui
            height: 36 * root.ui
            radius: Theme.radiusMedium
            color: Theme.barColor
            Text {
                id: fullTimerText
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: videoTools.clockText(videoTools.lessonSeconds)
                color: Theme.barTextColor
                font.pixelSize: Theme.fontNormal * root.ui
            }
        }
        ToolIconButton {
            objectName: "exitFullScreenButton"
            visible: root.isFullScreen
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: root.margin
            z: 70
            size: 36 * root.ui
            baseColor: Theme.barColor
            icon: "exitfullscreen"
            tip: qsTr("退出全屏 (Esc)")
            onClicked: root.setFullScreen(false)
        }

        // ------------------------------------------------------------ tool pop-overs
        Item {
            id: popovers
            anchors.fill: parent
            z: 60
            readonly property real leftEdge: toolbar.x + toolbar.width + root.margin
            function topFor(key, item) {
                var y = toolbar.y + (key - 1) * 46 * root.ui
                return Math.max(root.margin, Math.min(y, content.height - item.height - root.margin))
            }

            BrushWidget {
                id: brushWidget
                x: popovers.leftEdge; y: popovers.topFor(1, this)
                heightRates: root.ui
                board: root.trailBoard
                visible: root.openKey === 1
            }
            EraserWidget {
                id: eraserWidget
                x: popovers.leftEdge; y: popovers.topFor(2, this)
                heightRates: root.ui
                board: root.trailBoard
                visible: root.openKey === 2
                onClearRequested: {
                    root.closePopovers()
                    root.handlePrompt("12")
                }
            }
            InterfaceWidget {
                id: interfaceWidget
                x: popovers.leftEdge; y: popovers.topFor(3, this)
                heightRates: root.ui
                board: root.trailBoard
                visible: root.openKey === 3
                onFacePicked: function(url, localUrl) {
                    root.closePopovers()
                    boardBackground.showEmotion(localUrl !== "" ? localUrl : url)
                }
            }
            PictureWidget {
                id: pictureWidget
                x: popovers.leftEdge; y: popovers.topFor(4, this)
                heightRates: root.ui
                visible: root.openKey === 4
                onFileChosen: function(path) { root.uploadPicture(path) }
                onScreenshotRequested: root.takeScreenshot()
            }
            GraphicWidget {
                id: graphicWidget
                x: popovers.leftEdge; y: popovers.topFor(5, this)
                heightRates: root.ui
                visible: root.openKey === 5
                onShapeChosen: function(shape) {
                    root.closePopovers()
                    boardBackground.openShapePanel(shape)
                }
            }
            DetectionNetwork {
                id: detectionNetwork
                x: popovers.leftEdge; y: popovers.topFor(6, this)
                heightRates: root.ui
                board: root.trailBoard
                monitor: networkMonitor
                aisle: root.currentAisle
                onAisleChosen: function(value) {
                    root.currentAisle = value
                    videoTools.switchSupplier()
                }
                visible: root.openKey === 6
            }
        }
    }

    // ================================================================ toolbar keys
    function closePopovers() {
        openKey = 0
        settingsMenu.visible = false
    }
    function togglePopover(key) {
        settingsMenu.visible = false
        openKey = openKey === key ? 0 : key
        return openKey === key
    }
    function handleFunctionKey(keys) {
        switch (keys) {
        case 1:
            if (togglePopover(1))
                brushWidget.reapply()
            break
        case 2: case 3: case 4: case 5: case 6:
            togglePopover(keys)
            break
        case 7:
            closePopovers()
            trailBoard.setCursorShapeTypes(4)
            openKey = 0
            break
        case 8:
            trailBoard.undo()
            break
        case 9:
            closePopovers()
            workOrderWidget.open()
            break
        }
    }

    // ================================================================ pictures
    function uploadPicture(path) {
        closePopovers()
        if (path === "")
            return
        trailBoard.setPictureRate(1.0, 1.0)
        pictureUploader().uploadFileIamge(path)
    }
    // A screenshot while another is being cut is ignored.
    function takeScreenshot() {
        closePopovers()
        return boardBackground.beginScreenshot()
    }

    // ================================================================ enlarged board
    property rect normalGeometry
    function setFullScreen(on) {
        if (on === isFullScreen)
            return
        closePopovers()
        if (on) {
            normalGeometry = Qt.rect(x, y, width, height)
            root.showFullScreen()
            // Without a window manager the state alone does not resize.
            x = 0; y = 0; width = Screen.width; height = Screen.height
        } else {
            root.showNormal()
            x = normalGeometry.x; y = normalGeometry.y
            width = normalGeometry.width; height = normalGeometry.height
        }
        isFullScreen = on
        // The picture is cut again for the new board size.
        Qt.callLater(boardBackground.reloadPicture)
    }

    // ================================================================ board events
    Connections {
        target: root.trailBoard
        function onSigStartClassTimeData(times) {
            root.isStartLesson = true
            eraserWidget.reset()
            brushWidget.reapply()
            videoTools.startLesson(parseInt(times) || 0)
        }
        function onSigCurrentLessonTimer(lessonTimer) { videoTools.lessonSeconds = lessonTimer }
        function onSigIsCourseWare() { popupWidget.showToast(qsTr("课件页不能删除")) }
        // Leaving: the link is closed; the media, the log and the process follow.
        function onSigCloseAllWidgets() {
            root.closePopovers()
            videoTools.channel.closeAlllWidget()
        }
        function onSigAutoConnectionNetwork() { root.handlePrompt("autoConnectionNetwork") }
        function onAutoChangeIpResult(autoChangeIpStatus) { root.handlePrompt(autoChangeIpStatus) }
        function onSigSynColumn(planId, columnId) {
            root.currentPlanId = planId
            root.currentColumnId = columnId
        }
        function onSigCurrentQuestionId(planId, columnId, questionId, offsetY, questionBtnStatus) {
            root.currentQuestionId = questionId
        }
        function onSigNetworkOnline(online) {
            if (!online)
                root.connectionState = "reconnecting"
        }
    }

    // ================================================================ prompt routing
    // The top bar follows the link whatever view is open; the prompt layer
    // decides which view a code shows.
    function followConnection(code) {
        switch (code) {
        case "90": connectionState = "connecting"; break
        case "91": case "92": case "autoConnectionNetwork": connectionState = "reconnecting"; break
        case "93": connectionState = "entering"; break
        case "1": connectionState = "syncing"; break
        case "2": case "22": case "23": connectionState = "inclass"; break
        case "showAutoChangeIpview": connectionState = "switching"; break
        case "autoChangeIpFail": connectionState = "reconnecting"; break
        case "autoChangeIpSuccess": connectionState = "connecting"; break
        }
    }
    function handlePrompt(code) {
        // Once pushed out or leaving, the link's last words change nothing on screen.
        if (leaving || kickedOut)
            return { blocked: true }
        if (liveSeat && teacherOnlyCodes.indexOf(code) >= 0)
            return { blocked: true }
        if (code === "65")
            lessonOver = true
        if (liveSeat && code === "65")
            lessonEndTimer.start()
        followConnection(code)
        followMedia(code)
        return popupWidget.handlePrompt(code)
    }
    // The media follows the room whatever view is open: a supplier order
    // switches the channel, a finished synchronisation re-enters a channel
    // left for a line change.
    function followMedia(code) {
        if (code === "changedWay") {
            currentAisle = curriculum.getUserChanncel() === "2" ? "2" : "1"
            videoTools.switchSupplier()
        } else if (code === "2") {
            videoTools.rejoinMediaAfterLineChange()
        }
    }
    // A copy pushed out of the room leaves by itself after showing why.
    Timer {
        id: kickedOutTimer
        interval: 5000
        onTriggered: root.leave()
    }
    // A live seat shows the closing view for a while, then the program ends
    // (the lobby refreshes its list when it does).
    Timer {
        id: lessonEndTimer
        objectName: "lessonEndTimer"
        interval: 5000
        onTriggered: root.leave()
    }
    // Leaves after the current handler has returned: leaving waits for the
    // media and the log upload, and the view that asked may change meanwhile.
    function leave() {
        if (leaving)
            return
        leaving = true
        kickedOutTimer.stop()
        lessonEndTimer.stop()
        Qt.callLater(function() { root.trailBoard.leaveClassroom() })
    }
    function promptAction(action, code) {
        switch (action) {
        case "syncFinished":
            popupWidget.closeView("waiting")
            isSynFinished = true
            lessonMenuSynchronised()
            break
        case "syncDone":
            bottomBar.pageButtonsEnabled = true
            break
        case "restartLesson":
            isStartLesson = false
            videoTools.lessonStarted = false
            trailBoard.getCurrentCourseTotalTimer()
            break
        case "boardReminder":
            boardBackground.showNote(qsTr("老师提醒你：请认真听讲哦"))
            break
        case "video":
            videoTools.handlePrompt(code)
            break
        case "kickedOut":
            kickedOut = true
            break
        case "pageRight":
            // The teacher's answer to the student's page request, or its end.
            bottomBar.pageControlRequested = code === "70"
            hasPageRight = code === "70"
            popupWidget.showToast(code === "70" ? qsTr("老师已同意你翻页")
                                : code === "71" ? qsTr("老师拒绝了你的翻页申请") : qsTr("老师已收回翻页权限"))
            break
        case "stayInclass":
            isStartLesson = false
            videoTools.lessonStarted = false
            videoTools.handlePrompt(code)
            break
        }
    }

    // ================================================================ lesson menu, courseware, media, exercises
    // The lesson menu selects the synchronised plan and column here.
    function lessonMenuSynchronised() {
        exerciseScreens.synchronised(root.currentPlanId, root.currentColumnId, root.currentQuestionId)
    }
    ExerciseScreens {
        id: exerciseScreens
        objectName: "exerciseScreens"
        anchors.fill: parent
        z: 700
        board: root.trailBoard
        lessonId: curriculum.curriculumId
        exerciseMode: root.exerciseMode
        area: Qt.rect(content.x + boardBackground.x, content.y + boardBackground.y,
                      boardBackground.width, boardBackground.height)
        modeBarHost: bottomBar.exerciseButtonArea
        onExerciseModeRequested: root.exerciseMode = mode
        onColumnShown: { root.currentPlanId = planId; root.currentColumnId = columnId; root.columnType = columnType }
        onLessonLoadFailed: root.handlePrompt("LoadLessonFail")
    }

    // ================================================================ work order
    Rectangle {
        anchors.fill: parent
        visible: workOrderWidget.visible
        color: Theme.overlayColor
        z: 800
        MouseArea { anchors.fill: parent }
    }
    WorkOrderWidget {
        id: workOrderWidget
        anchors.centerIn: parent
        z: 801
        heightRates: root.ui
        captureTarget: boardBackground
        onSubmitted: popupWidget.showToast(qsTr("工单已提交"))
    }

    // ================================================================ prompt layer
    PopupWidget {
        id: popupWidget
        anchors.fill: parent
        board: root.trailBoard
        channel: videoTools.channel
        heightRates: root.ui
        exitButton: closeButton
        onAction: function(action, code, link) { root.promptAction(action, code) }
        onClearConfirmed: root.trailBoard.clearScreen()
        // Every way out (the close button, the forced-out views, the lesson's
        // end) leaves the room first; the board then closes everything.
        onExitConfirmed: root.leave()
        onCurrentViewChanged: if (currentView === "evaluation") root.isShowEvaluation = true
    }

    // ================================================================ keyboard
    // Arrows stay with a text field that has the focus.
    readonly property bool typing: activeFocusItem !== null && activeFocusItem.hasOwnProperty("cursorPosition")
    Shortcut {
        sequence: "Ctrl+Z"
        enabled: !root.typing
        onActivated: root.handleFunctionKey(8)
    }
    Shortcut { sequence: "PgUp"; onActivated: bottomBar.previousPage() }
    Shortcut { sequence: "PgDown"; onActivated: bottomBar.nextPage() }
    Shortcut { sequence: "Left"; enabled: !root.typing; onActivated: bottomBar.previousPage() }
    Shortcut { sequence: "Right"; enabled: !root.typing; onActivated: bottomBar.nextPage() }
    Shortcut {
        sequence: "Esc"
        onActivated: {
            if (boardBackground.screenshotInProgress)
                boardBackground.cancelScreenshot()
            else if (workOrderWidget.visible)
                workOrderWidget.visible = false
            else if (root.openKey !== 0 || settingsMenu.visible)
                root.closePopovers()
            else if (exerciseScreens.closeTopPanel())
                return
            else if (root.isFullScreen)
                root.setFullScreen(false)
        }
    }
}
