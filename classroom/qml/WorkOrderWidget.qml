import QtQuick 2.7
import QtQuick.Controls 2.2
import NetworkAccessManagerInfor 1.0
import LoadInforMation 1.0
import ScreenshotSaveImage 1.0
import "Theme.js" as Theme

// The work-order form: what kind of problem, how urgent, and a description,
// sent to the support service.
Rectangle {
    id: form
    objectName: "workOrderWidget"
    property real heightRates: 1
    property var captureTarget: null      // the item a screenshot shows (the board area)
    property var attachments: []          // urls of the uploaded screenshots
    property string attachError: ""
    signal submitted()
    signal closed()

    width: 420 * heightRates
    height: formColumn.height + 40 * heightRates
    radius: Theme.radiusLarge
    color: Theme.popoverColor
    border.color: Theme.lineColor
    visible: false

    function open() {
        contentField.text = ""
        attachments = []
        attachError = ""
        visible = true
    }

    // Screenshots go to the service one by one; their urls travel with the form.
    Loader {
        id: imageUploader
        active: false
        sourceComponent: Component { LoadInforMation {} }
    }
    ScreenshotSaveImage {
        id: shots
        onSigSendScreenshotName: function(paths) {
            imageUploader.active = true
            // The uploader percent-decodes what it gets: a plain path goes
            // encoded, so a '%' in it stays itself.
            var url = imageUploader.item.uploadImage(encodeURI(paths))
            if (url !== "")
                form.attachments = form.attachments.concat([url])
            else
                form.attachError = qsTr("截图上传失败")
        }
    }
    function attachScreenshot() {
        attachError = ""
        if (captureTarget)
            shots.grabImage(captureTarget)
    }

    // Made on first use (it reads the service settings).
    Loader {
        id: serviceLoader
        active: false
        sourceComponent: Component {
            NetworkAccessManagerInfor {
                onSigAddWorkOrder: {
                    form.visible = false
                    form.submitted()
                }
            }
        }
    }
    function submit() {
        serviceLoader.active = true
        serviceLoader.item.addWorkOrder(questionType.currentText, urgentType.currentText,
                                        contentField.text.trim(), attachments.join("@,"))
    }

    MouseArea { anchors.fill: parent }

    Column {
        id: formColumn
        x: 20 * form.heightRates
        y: 20 * form.heightRates
        width: parent.width - 40 * form.heightRates
        spacing: 10 * form.heightRates

        Text {
            text: qsTr("提交工单")
            font.pixelSize: Theme.fontTitle * form.heightRates
            font.bold: true
            color: Theme.textColor
        }
        Row {
            spacing: 10 * form.heightRates
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("问题类型")
                width: 70 * form.heightRates
                color: Theme.secondaryTextColor
                font.pixelSize: Theme.fontNormal * form.heightRates
            }
            ComboBox {
                id: questionType
                objectName: "workOrderType"
                width: formColumn.width - 80 * form.heightRates
                model: [qsTr("课件问题"), qsTr("音视频问题"), qsTr("网络问题"), qsTr("其他问题")]
            }
        }
        Row {
            spacing: 10 * form.heightRates
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("紧急程度")
                width: 70 * form.heightRates
                color: Theme.secondaryTextColor
                font.pixelSize: Theme.fontNormal * form.heightRates
            }
            ComboBox {
                id: urgentType
                objectName: "workOrderUrgency"
                width: formColumn.width - 80 * form.heightRates
                model: [qsTr("一般"), qsTr("紧急"), qsTr("非常紧急")]
            }
        }
        Rectangle {
            width: formColumn.width
            height: 110 * form.heightRates
            border.color: contentField.activeFocus ? Theme.accentColor : Theme.lineColor
            radius: Theme.radiusSmall
            ScrollView {
                anchors.fill: parent
                anchors.margins: 2
                TextArea {
                    id: contentField
                    objectName: "workOrderContent"
                    placeholderText: qsTr("请描述遇到的问题")
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: Theme.fontNormal * form.heightRates
                }
            }
        }
        Row {
            spacing: 10 * form.heightRates
            Button {
                objectName: "workOrderAttach"
                text: qsTr("添加白板截图")
                enabled: form.attachments.length < 3
                onClicked: form.attachScreenshot()
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: form.attachError !== "" ? form.attachError
                      : (form.attachments.length > 0 ? qsTr("已添加 %1 张截图").arg(form.attachments.length) : "")
                color: form.attachError !== "" ? Theme.errorColor : Theme.secondaryTextColor
                font.pixelSize: Theme.fontSmall * form.heightRates
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 10 * form.heightRates
            Button {
                objectName: "workOrderCancel"
                text: qsTr("取消")
                onClicked: { form.visible = false; form.closed() }
            }
            Button {
                objectName: "workOrderSubmit"
                text: qsTr("提交")
                enabled: contentField.text.trim().length > 0
                highlighted: true
                palette.dark: enabled ? Theme.accentColor : "#c8c8c8"
                onClicked: form.submit()
            }
        }
    }
}
