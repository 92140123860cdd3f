import QtQuick 2.12
import QtQuick.Controls 2.12
import RichText 1.0
import "Theme.js" as Theme
import WebUrl 1.0

// The question view of a lesson-plan column: one question per page with its
// stem and options, page turning through the column's questions, and the
// student's answer (an option, or a handwritten answer on the answer board).
Rectangle {
    id: root
    property var cloudClass: null
    property var board: null
    property string lessonId: ""
    property string planId: ""
    property string columnId: ""
    property var questionIds: []
    property int currentPage: 0        // 1-based; 0 before the first question is shown
    property int totalPages: 0
    property string questionId: ""
    property var question: ({})
    property var learningTarget: null
    property bool failed: false
    property string chosenOption: ""
    property string message: ""
    // 1 practice, 2 old courseware, 3 correcting, 4 browsing
    property int exerciseMode: 1
    property var detailCache: ({})
    property double shownAt: 0
    property bool turning: false       // a page turn of our own is being applied
    readonly property bool compact: width < 440   // buttons show their icons only

    signal pageTurned(int page)
    signal answerBoardRequested(var question)
    signal closeRequested()

    function open(planId, columnId, questions) {
        root.planId = String(planId)
        root.columnId = String(columnId)
        root.questionIds = questions || []
        root.currentPage = 0
        root.totalPages = root.questionIds.length
        root.question = ({})
        root.learningTarget = null
        root.detailCache = ({})
        show(root.questionIds.length > 0 ? String(root.questionIds[0]) : "")
    }
    function show(questionId) {
        if (!root.cloudClass)
            return
        root.failed = false
        root.turning = true
        root.cloudClass.filterQuestionInfo(root.planId, root.columnId, questionId)
        root.turning = false
    }
    function next() {
        if (root.currentPage < root.totalPages)
            show(String(root.questionIds[root.currentPage]))
    }
    function previous() {
        if (root.currentPage > 1)
            show(String(root.questionIds[root.currentPage - 2]))
    }
    function fetchDetail() {
        if (!root.cloudClass || root.questionId === "")
            return
        root.cloudClass.findQuestionDetailById(Number(root.lessonId), Number(root.planId), Number(root.columnId), root.questionId)
    }
    function isChoice() {
        return root.question.questionItems !== undefined && root.question.questionItems.length > 0
    }
    function optionLetter(text) {
        var m = /^\s*([A-Z])[\.\s、．]/.exec(text)
        return m ? m[1] : text
    }
    function submitChoice() {
        if (!root.cloudClass || root.chosenOption === "")
            return
        root.cloudClass.saveStudentAnswer({
            "lessonId": root.lessonId, "prePlanId": root.planId, "itemId": root.columnId,
            "questionId": root.questionId, "childQuestionId": "", "studentAnswer": root.chosenOption,
            "useTime": Math.round((Date.now() - root.shownAt) / 1000),
            "photos": "[]", "writeImages": "[]", "originImage": ""
        })
        if (root.board)
            root.board.commitExercise(root.questionId, root.planId, root.columnId)
        root.message = "答案已提交"
    }

    color: Theme.popoverColor
    border.color: Theme.lineColor
    radius: Theme.radiusMedium
    clip: true

    Connections {
        target: root.cloudClass
        ignoreUnknownSignals: true
        function onSigShowPage(currentPage, totalPage) {
            root.currentPage = currentPage
            root.totalPages = totalPage
            root.pageTurned(currentPage)
        }
        function onSigTopicId(questionId) {
            root.questionId = questionId
            root.chosenOption = ""
            root.message = ""
            root.learningTarget = null
            root.shownAt = Date.now()
            var cached = root.detailCache[questionId]
            if (cached)
                root.question = cached
            else
                Qt.callLater(root.fetchDetail)
        }
        function onSigQuestionInfo(dataObjecte, answerArray, photosArray, browseStatus) {
            var id = String(dataObjecte.id)
            if (id !== root.questionId)
                return
            var cache = root.detailCache
            cache[id] = dataObjecte
            root.detailCache = cache
            root.question = dataObjecte
            root.chosenOption = dataObjecte.studentAnswer || ""
        }
        function onSigLearningTarget(dataObjecte) {
            root.learningTarget = dataObjecte
            root.currentPage = 0
            root.totalPages = 0
        }
        function onSigGetQuestionFail() { root.failed = true }
    }

    Rectangle {
        id: header
        width: parent.width
        height: Theme.headerHeight
        radius: root.radius
        color: Theme.barColor
        Rectangle { width: parent.width; height: parent.radius; anchors.bottom: parent.bottom; color: parent.color }
        Text {
            objectName: "questionTitle"
            textFormat: Text.PlainText
            anchors.left: parent.left; anchors.leftMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
            text: root.learningTarget ? "学习目标" : (root.question.qtype ? root.question.qtype : "题目")
                  + (root.question.difficulty ? "  ·  难度 " + "★★★★★".substr(0, root.question.difficulty) : "")
            color: Theme.barTextColor
            font.pixelSize: Theme.fontLarge
            font.family: Theme.font(Qt.fontFamilies())
        }
        Text {
            objectName: "questionPage"
            textFormat: Text.PlainText
            anchors.right: closeText.left; anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: root.totalPages > 0 ? root.currentPage + " / " + root.totalPages : ""
            color: Theme.barTextColor
            font.pixelSize: Theme.fontNormal
            font.family: Theme.font(Qt.fontFamilies())
        }
        Text {
            id: closeText
            text: "✕"
            color: Theme.barTextColor
            font.pixelSize: Theme.fontLarge
            anchors.right: parent.right; anchors.rightMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
            MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.closeRequested() }
        }
    }

    Flickable {
        id: page
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        contentHeight: content.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            x: 18; y: 16
            width: page.width - 36
            spacing: 12

            Text {
                objectName: "questionContent"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                text: root.failed ? "题目获取失败，请稍后重试"
                    : root.learningTarget ? RichText.sanitized(String(root.learningTarget.content || root.learningTarget.itemName || ""))
                    : root.question.content ? RichText.sanitized(root.question.content)
                    : root.questionId !== "" ? "正在加载题目…" : "本栏目没有题目"
                color: root.failed ? Theme.errorColor : Theme.textColor
                font.pixelSize: Theme.fontLarge
                font.family: Theme.font(Qt.fontFamilies())
                lineHeight: 1.3
            }

            Repeater {
                model: root.learningTarget ? [] : (root.question.questionItems || [])
                delegate: Rectangle {
                    objectName: "option_" + index
                    readonly property string letter: root.optionLetter(modelData)
                    readonly property bool chosen: root.chosenOption === letter
                    width: content.width
                    height: 40
                    radius: Theme.radiusSmall
                    color: chosen ? Theme.accentLight : (optionMouse.containsMouse ? Theme.hoverColor : Theme.popoverColor)
                    border.color: chosen ? Theme.accentColor : Theme.lineColor
                    Text {
                        textFormat: Text.PlainText
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData
                        color: Theme.textColor
                        font.pixelSize: Theme.fontNormal
                        font.family: Theme.font(Qt.fontFamilies())
                    }
                    MouseArea {
                        id: optionMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        enabled: root.exerciseMode === 1
                        onClicked: root.chosenOption = parent.letter
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                visible: root.question.studentAnswer !== undefined && root.question.studentAnswer !== "" && !root.learningTarget
                text: "学生答案：" + (root.question.studentAnswer || "")
                color: Theme.secondaryTextColor
                font.pixelSize: Theme.fontNormal
                font.family: Theme.font(Qt.fontFamilies())
            }

            Flow {
                width: parent.width
                spacing: Theme.spacingNormal
                Repeater {
                    model: root.question.writeImages || []
                    delegate: Image {
                        width: 200; height: 150
                        fillMode: Image.PreserveAspectFit
                        source: WebUrl.orEmpty(String(modelData).replace("https", "http"))
                    }
                }
            }
        }
    }

    Rectangle {
        anchors.bottom: footer.top
        width: parent.width
        height: 30
        visible: root.message !== ""
        color: "#e9f6ee"
        Text {
            objectName: "questionMessage"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: root.message
            color: Theme.okColor
            font.pixelSize: Theme.fontNormal
            font.family: Theme.font(Qt.fontFamilies())
        }
    }

    Rectangle {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 56
        color: Theme.hoverColor
        radius: root.radius
        Rectangle { width: parent.width; height: 1; color: Theme.lineColor }

        Row {
            anchors.left: parent.left; anchors.leftMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingNormal
            ExerciseButton {
                objectName: "questionPrevious"
                icon: "exercise-prev.svg"
                text: root.compact ? "" : "上一题"
                tip: "上一题"
                enabled: root.currentPage > 1
                onClicked: root.previous()
            }
            ExerciseButton {
                objectName: "questionNext"
                icon: "exercise-next.svg"
                text: root.compact ? "" : "下一题"
                tip: "下一题"
                enabled: root.currentPage > 0 && root.currentPage < root.totalPages
                onClicked: root.next()
            }
        }
        Row {
            anchors.right: parent.right; anchors.rightMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingNormal
            visible: root.exerciseMode === 1 && !root.learningTarget && root.question.id !== undefined
            ExerciseButton {
                objectName: "questionWrite"
                visible: !root.isChoice()
                icon: "exercise-pen.svg"
                text: root.compact ? "作答" : "手写作答"
                tip: "在作答区手写答案"
                onClicked: root.answerBoardRequested(root.question)
            }
            ExerciseButton {
                objectName: "questionSubmit"
                visible: root.isChoice()
                primary: true
                text: root.compact ? "提交" : "提交答案"
                enabled: root.chosenOption !== ""
                onClicked: root.submitChoice()
            }
        }
    }
}
