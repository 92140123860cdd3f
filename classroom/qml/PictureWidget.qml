import QtQuick 2.7
import QtQuick.Dialogs 1.2
import "Theme.js" as Theme

// Picture pop-over: upload a picture file, or cut a part of the board out as
// a screenshot. The window does the work through the two signals.
PopoverFrame {
    id: picture
    objectName: "pictureWidget"
    title: qsTr("图片")
    signal fileChosen(string path)
    signal screenshotRequested()

    function openFileDialog() { fileDialog.open() }
    // The uploader percent-decodes the path itself, so the url's own
    // encoding is kept: only the scheme goes.
    function chooseFileUrl(url) {
        picture.fileChosen(String(url).replace(/^file:\/\//, ""))
    }

    FileDialog {
        id: fileDialog
        title: qsTr("选择图片")
        nameFilters: ["Image files (*.jpg *.png)", "All files (*)"]
        selectMultiple: false
        onAccepted: {
            picture.chooseFileUrl(fileDialog.fileUrl.toString())
        }
    }

    Row {
        spacing: 8 * picture.heightRates
        Repeater {
            model: [{ name: "pictureUpload", icon: "upload", label: qsTr("上传图片") },
                    { name: "pictureScreenshot", icon: "screenshot", label: qsTr("截图") }]
            Rectangle {
                objectName: modelData.name
                width: 72 * picture.heightRates
                height: 58 * picture.heightRates
                radius: Theme.radiusMedium
                color: pictureMouse.containsMouse ? Theme.toolHoverColor : Theme.toolColor
                Column {
                    anchors.centerIn: parent
                    spacing: 2
                    Image {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 24 * picture.heightRates
                        height: width
                        sourceSize: Qt.size(width, height)
                        source: "icons/" + modelData.icon + ".svg"
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: modelData.label
                        color: Theme.barTextColor
                        font.pixelSize: Theme.fontSmall * picture.heightRates
                    }
                }
                MouseArea {
                    id: pictureMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (index === 0)
                            picture.openFileDialog()
                        else
                            picture.screenshotRequested()
                    }
                }
            }
        }
    }
}
