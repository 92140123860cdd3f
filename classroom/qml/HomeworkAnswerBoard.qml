import QtQuick 2.12
import QtQuick.Controls 2.12
import ZQHomeworkWrittingBoard 1.0
import "Theme.js" as Theme

// The answer board: the student writes the answer by hand, can undo and redo
// strokes, and submits it; the written area is saved as a picture, uploaded
// and stored as the question's answer.
Rectangle {
    id: root
    property var cloudClass: null
    property var uploader: null      // LoadInforMation
    property var board: null         // the classroom board, told about the answer picture
    property string lessonId: ""
    property string planId: ""
    property string columnId: ""
    property string questionId: ""
    property string childQuestionId: ""
    property string orderNumber: "1"
    property string title: ""
    // "", "saving", "uploading", "done", "failed"
    property string status: ""
    property string savedPath: ""
    property string uploadedUrl: ""
    property double openedAt: Date.now()
    readonly property alias writingBoard: writing
    readonly property var penColors: ["#222222", "#e53935", "#1e6fd9", "#2e9d4f"]
    property int penIndex: 0

    signal submitted(string url)
    signal closeRequested()

    function reset() {
        writing.clearScreen()
        root.status = ""
        root.savedPath = ""
        root.uploadedUrl = ""
        root.openedAt = Date.now()
    }
    function submit() {
        if (root.status === "saving" || root.status === "uploading")
            return
        root.status = "saving"
        writing.grapItemImage(answerArea)
    }
    function upload(path, width, height) {
        root.savedPath = path
        root.status = "uploading"
        var name = path.substring(path.lastIndexOf("/") + 1)
        // The uploader percent-decodes the path: a plain one goes encoded.
        var url = root.uploader ? root.uploader.uploadQuestionImgOSS(root.planId, root.columnId, root.orderNumber, name, encodeURI(path)) : ""
        if (url === "" || url === "str_Null") {
            root.status = "failed"
            return
        }
        root.uploadedUrl = url
        if (root.cloudClass)
            root.cloudClass.saveStudentAnswer({
                "lessonId": root.lessonId, "prePlanId": root.planId, "itemId": root.columnId,
                "questionId": root.questionId, "childQuestionId": root.childQuestionId, "studentAnswer": "",
                "useTime": Math.round((Date.now() - root.openedAt) / 1000),
                "photos": "[]", "writeImages": JSON.stringify([url]), "originImage": url
            })
        if (root.board)
            root.board.commitAnswerPicture(url, width, height)
        root.status = "done"
        root.submitted(url)
    }

    color: Theme.popoverColor
    border.color: Theme.lineColor
    radius: Theme.radiusMedium

    Connections {
        target: writing
        function onSigBeSavedGrapAnswer(imageUrl, imgWidth, imgHeight) { root.upload(imageUrl, imgWidth, imgHeight) }
    }

    Rectangle {
        id: header
        width: parent.width
        height: Theme.headerHeight
        radius: root.radius
        color: Theme.barColor
        Rectangle { width: parent.width; height: parent.radius; anchors.bottom: parent.bottom; color: parent.color }
        Text {
            textFormat: Text.PlainText
            anchors.left: parent.left; anchors.leftMargin: Theme.panelMargin
            anchors.right: headerClose.left; anchors.rightMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
            text: "作答区" + (root.title !== "" ? "  ·  " + root.title : "")
            elide: Text.ElideRight
            color: Theme.barTextColor
            font.pixelSize: Theme.fontLarge
            font.family: Theme.font(Qt.fontFamilies())
        }
        Text {
            id: headerClose
            text: "✕"
            color: Theme.barTextColor
            font.pixelSize: Theme.fontLarge
            anchors.right: parent.right; anchors.rightMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
            MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.closeRequested() }
        }
    }

    Row {
        id: tools
        anchors.top: header.bottom; anchors.topMargin: 10
        anchors.left: parent.left; anchors.leftMargin: Theme.panelMargin
        spacing: Theme.spacingNormal
        Repeater {
            model: root.penColors
            delegate: Rectangle {
                objectName: "answerColor_" + index
                width: 28; height: 28
                radius: 14
                anchors.verticalCenter: parent.verticalCenter
                color: "transparent"
                border.color: root.penIndex === index ? Theme.accentColor : "transparent"
                border.width: 2
                Rectangle { anchors.centerIn: parent; width: 18; height: 18; radius: 9; color: modelData }
                MouseArea {
                    anchors.fill: parent
                    onClicked: { root.penIndex = index; writing.changePenColor(modelData) }
                }
            }
        }
        Rectangle { width: 1; height: 24; color: Theme.lineColor; anchors.verticalCenter: parent.verticalCenter }
        ExerciseButton { objectName: "answerUndo"; icon: "exercise-undo.svg"; text: "撤销"; tip: "撤销上一笔"; onClicked: writing.undo() }
        ExerciseButton { objectName: "answerRedo"; icon: "exercise-redo.svg"; text: "恢复"; tip: "恢复撤销的一笔"; onClicked: writing.fallback() }
        ExerciseButton { objectName: "answerClear"; icon: "exercise-clear.svg"; text: "清空"; tip: "清空作答区"; onClicked: writing.clearScreen() }
    }

    Rectangle {
        id: answerArea
        objectName: "answerArea"
        anchors.top: tools.bottom; anchors.topMargin: 10
        anchors.left: parent.left; anchors.leftMargin: Theme.panelMargin
        anchors.right: parent.right; anchors.rightMargin: Theme.panelMargin
        anchors.bottom: footer.top; anchors.bottomMargin: 10
        color: "white"
        border.color: Theme.lineColor
        // Faint writing lines, part of the saved answer.
        Repeater {
            model: Math.max(0, Math.floor(answerArea.height / 48))
            delegate: Rectangle { x: 12; y: (index + 1) * 48; width: answerArea.width - 24; height: 1; color: "#eef0f3" }
        }
        ZQHomeworkWrittingBoard {
            id: writing
            objectName: "writingBoard"
            anchors.fill: parent
        }
    }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 56
        Text {
            objectName: "answerStatus"
            textFormat: Text.PlainText
            anchors.left: parent.left; anchors.leftMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
            text: root.status === "saving" ? "正在保存…"
                : root.status === "uploading" ? "正在上传…"
                : root.status === "done" ? "答案已提交"
                : root.status === "failed" ? "上传失败，请重试" : "在白色区域内书写答案"
            color: root.status === "failed" ? Theme.errorColor : root.status === "done" ? Theme.okColor : Theme.secondaryTextColor
            font.pixelSize: Theme.fontNormal
            font.family: Theme.font(Qt.fontFamilies())
        }
        ExerciseButton {
            objectName: "answerSubmit"
            anchors.right: parent.right; anchors.rightMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
            primary: true
            icon: ""
            text: "保存并提交"
            enabled: root.status !== "saving" && root.status !== "uploading"
            onClicked: root.submit()
        }
    }
}
