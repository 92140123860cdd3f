import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Dialogs 1.3
import LessonPdfExport 1.0
import "Theme.js" as Theme

// Export of the lesson's pages to PDF: a save dialog, then a small card with
// a progress bar while the pages are written and the outcome at the end.
// start() opens the save dialog; startTo(path) skips it.
Item {
    id: root
    property var board: null
    // "idle", "running", "done", "failed"
    property string phase: "idle"
    property int done: 0
    property int total: 0
    property string savedPath: ""
    property string message: ""
    readonly property alias exporter: exporter

    function start() {
        if (exporter.busy) {
            root.visible = true
            return
        }
        saveDialog.open()
    }
    function startTo(path) {
        root.visible = true
        root.done = 0
        root.total = 0
        root.message = ""
        root.phase = "running"
        if (!exporter.start(path) && root.phase === "running")
            root.phase = "failed"
    }
    function close() {
        if (exporter.busy)
            exporter.cancel()
        root.visible = false
        root.phase = "idle"
    }

    visible: false
    anchors.fill: parent
    z: 1000

    LessonPdfExport {
        id: exporter
        board: root.board
        onProgress: { root.done = done; root.total = total }
        onFinished: { root.savedPath = path; root.phase = "done" }
        onFailed: { root.message = message; if (root.phase === "running" || root.phase === "idle") root.phase = "failed" }
    }

    FileDialog {
        id: saveDialog
        title: "导出 PDF"
        selectExisting: false
        folder: shortcuts.documents
        defaultSuffix: "pdf"
        selectMultiple: false
        nameFilters: ["PDF 文件 (*.pdf)", "所有文件 (*)"]
        onAccepted: root.startTo(saveDialog.fileUrl.toString())
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.overlayColor
        MouseArea { anchors.fill: parent }   // the board underneath stays untouched
    }

    Rectangle {
        id: card
        width: 420
        height: column.implicitHeight + 40
        anchors.centerIn: parent
        radius: Theme.radiusLarge
        color: Theme.popoverColor
        border.color: Theme.lineColor

        Column {
            id: column
            anchors.fill: parent
            anchors.margins: 20
            spacing: 14

            Row {
                spacing: Theme.spacingLoose
                Image {
                    source: root.phase === "done" ? "icons/pdf-done.svg"
                          : root.phase === "failed" ? "icons/pdf-failed.svg" : "icons/pdf-export.svg"
                    width: 28; height: 28
                    sourceSize: Qt.size(56, 56)
                }
                Text {
                    objectName: "pdfTitle"
                    textFormat: Text.PlainText
                    text: root.phase === "done" ? "导出完成"
                        : root.phase === "failed" ? "导出失败" : "正在导出 PDF"
                    font.pixelSize: Theme.fontTitle
                    font.family: Theme.font(Qt.fontFamilies())
                    color: Theme.textColor
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            ProgressBar {
                id: bar
                objectName: "pdfProgress"
                width: parent.width
                from: 0
                to: Math.max(1, root.total)
                value: root.done
                visible: root.phase === "running" || root.phase === "done"
                background: Rectangle { implicitHeight: 8; radius: Theme.radiusSmall; color: Theme.areaColor }
                contentItem: Item {
                    implicitHeight: 8
                    Rectangle {
                        width: bar.visualPosition * parent.width
                        height: parent.height
                        radius: Theme.radiusSmall
                        color: root.phase === "done" ? Theme.okColor : Theme.accentColor
                    }
                }
            }

            Text {
                objectName: "pdfStatus"
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.WrapAnywhere
                font.pixelSize: Theme.fontNormal
                font.family: Theme.font(Qt.fontFamilies())
                color: root.phase === "failed" ? Theme.errorColor : Theme.secondaryTextColor
                text: root.phase === "running" ? (root.total > 0 ? "已导出 " + root.done + " / " + root.total + " 页" : "准备中…")
                    : root.phase === "done" ? "共 " + root.total + " 页，已保存到 " + root.savedPath
                    : root.phase === "failed" ? root.message : ""
            }

            Row {
                anchors.right: parent.right
                spacing: Theme.spacingLoose
                ExerciseButton {
                    objectName: "pdfCancel"
                    visible: root.phase === "running"
                    text: "取消"
                    onClicked: exporter.cancel()
                }
                ExerciseButton {
                    objectName: "pdfRetry"
                    visible: root.phase === "failed"
                    text: "重新选择"
                    onClicked: { root.phase = "idle"; root.start() }
                }
                ExerciseButton {
                    objectName: "pdfClose"
                    visible: root.phase !== "running"
                    primary: true
                    text: "关闭"
                    onClicked: root.close()
                }
            }
        }
    }
}
