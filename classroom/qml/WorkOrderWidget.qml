import QtQuick 2.7
import QtQuick.Controls 2.2
import NetworkAccessManagerInfor 1.0
import "Theme.js" as Theme

// The work-order form: what kind of problem, how urgent, and a description,
// sent to the support service.
Rectangle {
    id: form
    objectName: "workOrderWidget"
    property real heightRates: 1
    signal submitted()
    signal closed()

    width: 420 * heightRates
    height: formColumn.height + 40 * heightRates
    radius: 8
    color: Theme.popoverColor
    border.color: Theme.lineColor
    visible: false

    function open() {
        contentField.text = ""
        visible = true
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
                                        contentField.text.trim(), "")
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
            radius: 4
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
                palette.dark: Theme.accentColor
                onClicked: form.submit()
            }
        }
    }
}
