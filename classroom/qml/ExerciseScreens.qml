import QtQuick 2.12
import ZQCloudClassManagerAdapter 1.0
import NetworkAccessManagerInfor 1.0
import LoadInforMation 1.0
import "Theme.js" as Theme

// The window's lesson menu, courseware list, media player, exercise screens
// and PDF export, wired to the board and to the lesson-plan services. It
// fills the window; only the panels that are open take the mouse. The
// services are made on first use (they read the service settings) unless
// given.
Item {
    id: root
    property var board: null
    property string lessonId: ""
    property int exerciseMode: 2
    property rect area: Qt.rect(0, 0, width, height)     // the whiteboard area, in our coordinates
    property var cloudClass: null
    property var resources: null
    property var uploader: null
    property bool questionRunning: false
    property var modeBarHost: null                       // where the exercise buttons go
    readonly property alias lessonMenu: lessonMenu
    readonly property alias coursewareList: coursewareList
    readonly property alias mediaPlayer: mediaPlayer
    readonly property alias questionView: questionView
    readonly property alias answerBoard: answerBoard
    readonly property alias correctionView: correctionView
    readonly property alias analysisView: analysisView
    readonly property alias pdfExport: pdfExport
    readonly property alias modeBar: modeBar

    signal exerciseModeRequested(int mode)
    signal columnShown(string planId, string columnId, int columnType)
    // The lesson's plans could not be loaded: the window shows its forced-out view.
    signal lessonLoadFailed()

    function services() {
        if (!root.cloudClass) {
            cloudLoader.active = true
            root.cloudClass = cloudLoader.item
        }
        if (!root.resources) {
            resourcesLoader.active = true
            root.resources = resourcesLoader.item
        }
        if (!root.uploader) {
            uploaderLoader.active = true
            root.uploader = uploaderLoader.item
        }
    }
    // Esc: closes the panel on top; false when none of ours is open.
    function closeTopPanel() {
        if (pdfExport.visible && pdfExport.phase !== "running") { pdfExport.close(); return true }
        if (answerBoard.visible) { answerBoard.visible = false; return true }
        if (correctionView.visible) { correctionView.close(); return true }
        if (analysisView.visible) { root.closeAnalysis(); return true }
        if (lessonMenu.visible) { lessonMenu.visible = false; return true }
        if (coursewareList.visible) { coursewareList.visible = false; return true }
        if (mediaPlayer.visible) { mediaPlayer.player.stop(); mediaPlayer.visible = false; return true }
        return false
    }
    function closePanels() {
        lessonMenu.visible = false
        coursewareList.visible = false
    }
    function showLessonMenu() {
        services()
        coursewareList.visible = false
        lessonMenu.visible = !lessonMenu.visible
        if (lessonMenu.visible && !lessonMenu.loaded)
            lessonMenu.load()
    }
    function showCoursewareList() {
        services()
        lessonMenu.visible = false
        coursewareList.visible = !coursewareList.visible
        if (coursewareList.visible && coursewareList.names.length === 0)
            coursewareList.load()
    }
    function showMediaPlayer() {
        services()
        mediaPlayer.visible = !mediaPlayer.visible
        if (mediaPlayer.visible && mediaPlayer.files.length === 0)
            root.resources.getVideoNameInfor()
    }
    function exportPdf() {
        pdfExport.start()
    }
    // The room's synchronisation is complete: the menu shows the room's plan
    // and column and the question view its question.
    function synchronised(planId, columnId, questionId) {
        services()
        if (!lessonMenu.loaded)
            lessonMenu.load()
        if (planId === "" || planId === undefined)
            return
        lessonMenu.selectSynchronised(planId, columnId)
        if (questionId !== undefined && questionId !== "" && questionView.visible)
            questionView.show(questionId)
    }
    function openColumn(planId, columnId, columnType, questions) {
        answerBoard.visible = false
        correctionView.visible = false
        analysisView.visible = false
        questionView.visible = true
        questionView.open(planId, columnId, questions)
        // A knowledge column is browsed; a column of questions is practised.
        if (columnType === 0 && questions.length === 0)
            root.exerciseModeRequested(4)
        else if ((root.exerciseMode === 2 || root.exerciseMode === 4) && questions.length > 0)
            root.exerciseModeRequested(1)
        root.columnShown(planId, columnId, columnType)
    }
    function openAnalysis() {
        if (!questionView.question.id)
            return
        analysisView.question = questionView.question
        analysisView.visible = true
        if (root.board)
            root.board.openAnswerAnalysis(questionView.planId, questionView.columnId, questionView.questionId, "")
    }
    function closeAnalysis() {
        analysisView.visible = false
        if (root.board)
            root.board.closeAnswerAnalysis(questionView.planId, questionView.columnId, questionView.questionId)
    }
    function openCorrection() {
        if (!questionView.question.id)
            return
        correctionView.planId = questionView.planId
        correctionView.columnId = questionView.columnId
        correctionView.visible = true
        correctionView.open(questionView.question)
    }

    Loader { id: cloudLoader; active: false; sourceComponent: Component { ZQCloudClassManagerAdapter {} } }
    Loader { id: resourcesLoader; active: false; sourceComponent: Component { NetworkAccessManagerInfor {} } }
    Loader { id: uploaderLoader; active: false; sourceComponent: Component { LoadInforMation {} } }

    Connections {
        target: root.resources
        ignoreUnknownSignals: true
        function onSigSendVideoNameInfor(listNames) { mediaPlayer.setFiles(listNames) }
    }
    property bool analysisPending: false
    Connections {
        target: root.cloudClass
        ignoreUnknownSignals: true
        function onSigGetMeidiaInfo(dataArray) { mediaPlayer.setFiles(dataArray) }
        function onSigLoadLessonFail() { root.lessonLoadFailed() }
        function onSigQuestionInfo(dataObjecte, answerArray, photosArray, browseStatus) {
            if (!root.analysisPending)
                return
            root.analysisPending = false
            analysisView.question = dataObjecte
            analysisView.visible = true
        }
    }
    Connections {
        target: root.board
        ignoreUnknownSignals: true
        function onSigSynQuestionStatus(status) { root.questionRunning = status }
        function onSigCurrentColumn(planId, columnId) {
            if (lessonMenu.loaded)
                lessonMenu.selectSynchronised(String(planId), String(columnId))
        }
        function onSigCurrentQuestionId(planId, columnId, questionId, offsetY, questionBtnStatus) {
            root.questionRunning = questionBtnStatus
            if (!questionView.turning && questionView.visible && questionView.planId === planId && questionView.columnId === columnId
                    && questionId !== "" && questionId !== questionView.questionId)
                questionView.show(questionId)
        }
        function onSigIsOpenAnswer(isOpenStatus, questionId, childQuestionId) {
            if (isOpenStatus)
                root.openAnalysis()
            else
                analysisView.visible = false
        }
        function onSigIsOpenCorrect(isOpenStatus) {
            if (isOpenStatus)
                root.openCorrection()
            else
                correctionView.visible = false
        }
        // The room announced the answers: their analysis is ready a little later.
        function onSigAnalysisQuestionAnswer(lessonId, questionId, planId, columnId) {
            analysisTimer.request = { "lessonId": lessonId, "questionId": questionId, "planId": planId, "columnId": columnId }
            analysisTimer.restart()
        }
        function onSigVideoAudioUrl(avType, startTime, controlType, avUrl) {
            mediaPlayer.visible = true
            mediaPlayer.handleRemote(avType, startTime, controlType, avUrl)
        }
    }
    Timer {
        id: analysisTimer
        property var request: ({})
        interval: 5000
        onTriggered: {
            root.services()
            root.analysisPending = true
            root.cloudClass.findQuestionDetailById(Number(request.lessonId), Number(request.planId),
                                                   Number(request.columnId), String(request.questionId))
        }
    }

    CloudRoomMeun {
        id: lessonMenu
        objectName: "lessonMenu"
        visible: false
        x: root.area.x + 12
        y: root.area.y + 12
        width: Math.min(320, root.area.width * 0.4)
        height: root.area.height - 24
        z: 20
        cloudClass: root.cloudClass
        board: root.board
        lessonId: root.lessonId
        onCloseRequested: visible = false
        onColumnChosen: { visible = false; root.openColumn(planId, columnId, columnType, questions) }
        onCoursewareChosen: { visible = false; questionView.visible = false }
        onMediaChosen: { mediaPlayer.visible = true; mediaPlayer.play(name, url) }
    }

    CoursewareList {
        id: coursewareList
        objectName: "coursewareList"
        visible: false
        x: root.area.x + 12
        y: root.area.y + 12
        width: Math.min(300, root.area.width * 0.4)
        height: Math.min(root.area.height - 24, 420)
        z: 20
        resources: root.resources
        board: root.board
        onCloseRequested: visible = false
        onCoursewareChosen: { visible = false; questionView.visible = false }
    }

    MediaPlayerView {
        id: mediaPlayer
        objectName: "mediaPlayer"
        visible: false
        x: root.area.x + root.area.width - width - 12
        y: root.area.y + root.area.height - height - 12
        width: Math.min(360, root.area.width * 0.45)
        height: Math.min(root.area.height - 24, isVideo ? 440 : 330)
        z: 25
        onCloseRequested: visible = false
    }

    QuestionView {
        id: questionView
        objectName: "questionView"
        visible: false
        x: root.area.x + root.area.width - width - 12
        y: root.area.y + 12
        width: Math.min(460, root.area.width * 0.5)
        height: root.area.height - 24
        z: 15
        cloudClass: root.cloudClass
        board: root.board
        lessonId: root.lessonId
        exerciseMode: root.exerciseMode
        onCloseRequested: visible = false
        // The column's pages follow the questions (page 0 is its blank page);
        // turned after the question view has settled.
        onPageTurned: if (root.board) Qt.callLater(root.board.goPage, page)
        onAnswerBoardRequested: {
            answerBoard.planId = questionView.planId
            answerBoard.columnId = questionView.columnId
            answerBoard.questionId = questionView.questionId
            answerBoard.orderNumber = String(question.orderNumber || questionView.currentPage)
            answerBoard.title = question.content || question.qtype || ""
            answerBoard.reset()
            answerBoard.visible = true
        }
    }

    HomeworkAnswerBoard {
        id: answerBoard
        objectName: "answerBoard"
        visible: false
        x: root.area.x + root.area.width - width - 12
        y: root.area.y + 12
        width: Math.min(720, root.area.width - 24)
        height: root.area.height - 24
        z: 30
        cloudClass: root.cloudClass
        uploader: root.uploader
        board: root.board
        lessonId: root.lessonId
        onCloseRequested: visible = false
        onSubmitted: {
            visible = false
            questionView.message = "手写答案已提交"
            // The question shows the answer just written until it is fetched again.
            var question = Object.assign({}, questionView.question)
            question.writeImages = (question.writeImages || []).concat([url])
            var cache = questionView.detailCache
            cache[questionView.questionId] = question
            questionView.detailCache = cache
            questionView.question = question
        }
    }

    ExerciseCorrectionView {
        id: correctionView
        objectName: "correctionView"
        visible: false
        x: root.area.x + root.area.width - width - 12
        y: root.area.y + 12
        width: Math.min(620, root.area.width - 24)
        height: root.area.height - 24
        z: 30
        cloudClass: root.cloudClass
        board: root.board
        lessonId: root.lessonId
        onCloseRequested: visible = false
        onCorrected: questionView.detailCache = ({})
    }

    ExerciseAnswerAnalysis {
        id: analysisView
        objectName: "analysisView"
        visible: false
        x: root.area.x + root.area.width - width - 12
        y: root.area.y + 12
        width: Math.min(560, root.area.width - 24)
        height: Math.min(root.area.height - 24, 460)
        z: 30
        onCloseRequested: root.closeAnalysis()
    }

    ExerciseModeBar {
        id: modeBar
        objectName: "exerciseModeBar"
        parent: root.modeBarHost ? root.modeBarHost : root
        exerciseMode: root.exerciseMode
        questionRunning: root.questionRunning
        hasQuestion: questionView.visible && questionView.question.id !== undefined
        onStartClicked: {
            if (root.board)
                root.board.startExercise(questionView.questionId, questionView.planId, questionView.columnId)
            root.questionRunning = true
        }
        onStopClicked: {
            if (root.board)
                root.board.stopQuestion(questionView.questionId)
            root.questionRunning = false
            // Once the question is collected, its answers are corrected.
            root.exerciseModeRequested(3)
        }
        onAnalysisClicked: root.openAnalysis()
        onCorrectClicked: root.openCorrection()
    }

    PdfExportDialog {
        id: pdfExport
        objectName: "pdfExport"
        board: root.board
        z: 100
    }
}
