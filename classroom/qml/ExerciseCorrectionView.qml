import QtQuick 2.12
import QtQuick.Controls 2.12
import RichText 1.0
import "Theme.js" as Theme
import WebUrl 1.0

// The correction view: the student's answer of one question, a verdict
// (right, partly right, wrong), a score and, for a wrong answer, the reason;
// saving stores the comment and tells the room.
Rectangle {
    id: root
    property var cloudClass: null
    property var board: null
    property string lessonId: ""
    property string planId: ""
    property string columnId: ""
    property var question: ({})
    property var errorReasons: []
    // 1 right, 2 partly right, 0 wrong; -1 not chosen yet
    property int questionStatus: -1
    property int errorIndex: -1
    property real score: 0
    property string status: ""        // "", "saving", "done", "failed"
    property double openedAt: Date.now()

    signal corrected()
    signal closeRequested()

    function open(question) {
        root.question = question || ({})
        root.questionStatus = -1
        root.errorIndex = -1
        root.score = 0
        root.status = ""
        root.openedAt = Date.now()
        if (root.board)
            root.board.openCorrect(root.planId, root.columnId, String(root.question.id || ""))
    }
    function close() {
        if (root.board)
            root.board.closeModifyPanle(root.planId, root.columnId, String(root.question.id || ""))
        root.closeRequested()
    }
    function save() {
        if (!root.cloudClass || root.questionStatus < 0)
            return
        var reason = root.questionStatus !== 1 && root.errorIndex >= 0 ? root.errorReasons[root.errorIndex] : null
        var comment = {
            "questionId": String(root.question.id || ""), "childQuestionId": "", "remarkUrl": "",
            "remarkTime": Math.round((Date.now() - root.openedAt) / 1000),
            "errorType": reason ? reason.id : 0, "errorName": reason ? reason.name : "",
            "questionStatus": root.questionStatus, "score": root.score
        }
        root.status = "saving"
        root.cloudClass.saveTeacherComment(Number(root.lessonId), root.planId, Number(root.columnId), comment)
        if (root.status === "saving")
            root.status = "failed"
    }

    color: Theme.popoverColor
    border.color: Theme.lineColor
    radius: Theme.radiusMedium
    clip: true

    Connections {
        target: root.cloudClass
        ignoreUnknownSignals: true
        function onSigErrorList(errorList) { root.errorReasons = errorList }
        function onSigCorreSuccess() {
            root.status = "done"
            if (root.board)
                root.board.correctCommand({ "planId": root.planId, "columnId": root.columnId,
                                            "questionId": String(root.question.id || ""),
                                            "status": String(root.questionStatus), "score": String(root.score) })
            root.corrected()
        }
    }

    Rectangle {
        id: header
        width: parent.width
        height: Theme.headerHeight
        radius: root.radius
        color: Theme.barColor
        Rectangle { width: parent.width; height: parent.radius; anchors.bottom: parent.bottom; color: parent.color }
        Image {
            id: icon
            source: "icons/exercise-correct-light.svg"
            width: 18; height: 18
            sourceSize: Qt.size(36, 36)
            anchors.left: parent.left; anchors.leftMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            anchors.left: icon.right; anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "批改" + (root.question.orderNumber ? "  ·  第 " + root.question.orderNumber + " 题" : "")
            color: Theme.barTextColor
            font.pixelSize: Theme.fontLarge
            font.family: Theme.font(Qt.fontFamilies())
        }
        Text {
            text: "✕"
            color: Theme.barTextColor
            font.pixelSize: Theme.fontLarge
            anchors.right: parent.right; anchors.rightMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
            MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.close() }
        }
    }

    Flickable {
        id: flick
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        contentHeight: body.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: body
            x: 18; y: 16
            width: flick.width - 36
            spacing: 14

            Text {
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                text: RichText.sanitized(root.question.content || "")
                color: Theme.textColor
                font.pixelSize: Theme.fontNormal
                font.family: Theme.font(Qt.fontFamilies())
            }
            Rectangle {
                width: parent.width
                height: answerColumn.implicitHeight + 24
                radius: Theme.radiusSmall
                color: Theme.hoverColor
                border.color: Theme.lineColor
                Column {
                    id: answerColumn
                    x: 12; y: 12
                    width: parent.width - 24
                    spacing: Theme.spacingNormal
                    Text {
                        objectName: "correctionStudentAnswer"
                        textFormat: Text.PlainText
                        text: "学生答案：" + (root.question.studentAnswer ? root.question.studentAnswer
                                                : (root.question.writeImages && root.question.writeImages.length ? "（手写）" : "未作答"))
                        color: Theme.textColor
                        font.pixelSize: Theme.fontNormal
                        font.family: Theme.font(Qt.fontFamilies())
                    }
                    Flow {
                        width: parent.width
                        spacing: Theme.spacingNormal
                        Repeater {
                            model: root.question.writeImages || []
                            delegate: Image {
                                width: 240; height: 170
                                fillMode: Image.PreserveAspectFit
                                source: WebUrl.orEmpty(String(modelData).replace("https", "http"))
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "参考答案：" + (Array.isArray(root.question.answer) ? root.question.answer.join("、") : (root.question.answer || "—"))
                        color: Theme.secondaryTextColor
                        font.pixelSize: Theme.fontSmall
                        font.family: Theme.font(Qt.fontFamilies())
                    }
                }
            }

            Row {
                spacing: Theme.spacingLoose
                Repeater {
                    model: [{ "status": 1, "text": "正确", "icon": "exercise-right.svg" },
                            { "status": 2, "text": "半对", "icon": "exercise-half.svg" },
                            { "status": 0, "text": "错误", "icon": "exercise-wrong.svg" }]
                    delegate: ExerciseButton {
                        objectName: "verdict_" + modelData.status
                        icon: modelData.icon
                        text: modelData.text
                        primary: root.questionStatus === modelData.status
                        onClicked: {
                            root.questionStatus = modelData.status
                            if (modelData.status === 1)
                                root.score = 100
                            else if (modelData.status === 0)
                                root.score = 0
                            else if (root.score === 0 || root.score === 100)
                                root.score = 50
                        }
                    }
                }
                Item { width: 16; height: 1 }
                Text {
                    text: "得分"
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.textColor
                    font.pixelSize: Theme.fontNormal
                    font.family: Theme.font(Qt.fontFamilies())
                }
                SpinBox {
                    id: scoreBox
                    objectName: "correctionScore"
                    from: 0; to: 100; stepSize: 5
                    editable: true
                    value: root.score
                    onValueModified: root.score = value
                }
            }

            Text {
                visible: root.questionStatus === 0 || root.questionStatus === 2
                text: "错误原因"
                color: Theme.secondaryTextColor
                font.pixelSize: Theme.fontSmall
                font.family: Theme.font(Qt.fontFamilies())
            }
            Flow {
                visible: root.questionStatus === 0 || root.questionStatus === 2
                width: parent.width
                spacing: Theme.spacingNormal
                Repeater {
                    model: root.errorReasons
                    delegate: ExerciseButton {
                        objectName: "reason_" + index
                        text: modelData.name || ""
                        primary: root.errorIndex === index
                        onClicked: root.errorIndex = index
                    }
                }
            }
        }
    }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 56
        Rectangle { width: parent.width; height: 1; color: Theme.lineColor }
        Text {
            objectName: "correctionStatus"
            textFormat: Text.PlainText
            anchors.left: parent.left; anchors.leftMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
            text: root.status === "done" ? "批改已保存" : root.status === "failed" ? "保存失败，请重试"
                : root.status === "saving" ? "正在保存…" : root.questionStatus < 0 ? "请先判定对错" : ""
            color: root.status === "failed" ? Theme.errorColor : root.status === "done" ? Theme.okColor : Theme.secondaryTextColor
            font.pixelSize: Theme.fontNormal
            font.family: Theme.font(Qt.fontFamilies())
        }
        ExerciseButton {
            objectName: "correctionSave"
            anchors.right: parent.right; anchors.rightMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
            primary: true
            text: "保存批改"
            enabled: root.questionStatus >= 0 && root.status !== "saving"
            onClicked: root.save()
        }
    }
}
