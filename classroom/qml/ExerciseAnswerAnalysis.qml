import QtQuick 2.12
import QtQuick.Controls 2.12
import RichText 1.0
import "Theme.js" as Theme
import WebUrl 1.0

// The answer analysis of one question: the right answer, the student's
// answer with its verdict, and the worked explanation.
Rectangle {
    id: root
    property var question: ({})
    signal closeRequested()

    function answerText(value) {
        if (value === undefined || value === null)
            return ""
        if (Array.isArray(value))
            return value.map(function (item) {
                return typeof item === "object" && item !== null ? (item.name || item.knowledgeName || "") : String(item)
            }).join("、")
        return String(value)
    }
    function verdict() {
        if (root.question.isRight === 1 || root.question.status === 1)
            return { text: "正确", color: Theme.okColor }
        if (root.question.studentAnswer === undefined || root.question.studentAnswer === "") {
            if (root.question.writeImages && root.question.writeImages.length > 0)
                return { text: "待批改", color: Theme.warnColor }
            return { text: "未作答", color: Theme.secondaryTextColor }
        }
        if (answerText(root.question.answer) === String(root.question.studentAnswer))
            return { text: "正确", color: Theme.okColor }
        return { text: "错误", color: Theme.errorColor }
    }

    color: Theme.popoverColor
    border.color: Theme.lineColor
    radius: Theme.radiusMedium
    clip: true

    Rectangle {
        id: header
        width: parent.width
        height: Theme.headerHeight
        radius: root.radius
        color: Theme.barColor
        Rectangle { width: parent.width; height: parent.radius; anchors.bottom: parent.bottom; color: parent.color }
        Image {
            id: icon
            source: "icons/exercise-analysis-light.svg"
            width: 18; height: 18
            sourceSize: Qt.size(36, 36)
            anchors.left: parent.left; anchors.leftMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            anchors.left: icon.right; anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "答案解析"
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
            MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.closeRequested() }
        }
    }

    Flickable {
        id: flick
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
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
            Rectangle { width: parent.width; height: 1; color: Theme.lineColor }
            Row {
                spacing: 24
                Column {
                    spacing: 4
                    Text { text: "正确答案"; color: Theme.secondaryTextColor; font.pixelSize: Theme.fontSmall; font.family: Theme.font(Qt.fontFamilies()) }
                    Text {
                        objectName: "analysisAnswer"
                        textFormat: Text.PlainText
                        text: root.answerText(root.question.answer) || "—"
                        color: Theme.okColor
                        font.pixelSize: Theme.fontTitle
                        font.bold: true
                        font.family: Theme.font(Qt.fontFamilies())
                    }
                }
                Column {
                    spacing: 4
                    Text { text: "学生答案"; color: Theme.secondaryTextColor; font.pixelSize: Theme.fontSmall; font.family: Theme.font(Qt.fontFamilies()) }
                    Text {
                        objectName: "analysisStudentAnswer"
                        textFormat: Text.PlainText
                        text: root.answerText(root.question.studentAnswer) || "—"
                        color: Theme.textColor
                        font.pixelSize: Theme.fontTitle
                        font.family: Theme.font(Qt.fontFamilies())
                    }
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: verdictText.implicitWidth + 20
                    height: 26
                    radius: 13
                    color: "transparent"
                    border.color: root.verdict().color
                    Text {
                        id: verdictText
                        objectName: "analysisVerdict"
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: root.verdict().text
                        color: root.verdict().color
                        font.pixelSize: Theme.fontSmall
                        font.family: Theme.font(Qt.fontFamilies())
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: Theme.spacingNormal
                Repeater {
                    model: root.question.writeImages || []
                    delegate: Image {
                        width: 220; height: 160
                        fillMode: Image.PreserveAspectFit
                        source: WebUrl.orEmpty(String(modelData).replace("https", "http"))
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: analyse.implicitHeight + 24
                radius: Theme.radiusSmall
                color: Theme.accentLight
                Text {
                    id: analyse
                    objectName: "analysisText"
                    x: 12; y: 12
                    width: parent.width - 24
                    wrapMode: Text.Wrap
                    textFormat: Text.StyledText
                    text: "<b>解析</b>　" + RichText.sanitized(root.question.analyse || "暂无解析")
                    color: Theme.textColor
                    font.pixelSize: Theme.fontNormal
                    font.family: Theme.font(Qt.fontFamilies())
                    lineHeight: 1.3
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: root.question.knowledges !== undefined && root.answerText(root.question.knowledges) !== ""
                width: parent.width
                wrapMode: Text.Wrap
                text: "知识点：" + root.answerText(root.question.knowledges)
                color: Theme.secondaryTextColor
                font.pixelSize: Theme.fontSmall
                font.family: Theme.font(Qt.fontFamilies())
            }
        }
    }
}
