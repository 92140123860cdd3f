import QtQuick 2.9
import QtQuick.Controls 2.2
import "Theme.js" as Theme

// The door to the environment switch: only the fixed password opens it.
ZQDialogFrame {
    id: view
    objectName: "stagePasswordView"
    signal passed()
    cardWidth: 340
    cardHeight: 210
    title: "请输入密码"

    function ask() { field.text = ""; hint.text = ""; open(); field.forceActiveFocus() }
    function check() {
        if (field.text === "qavlone") {
            close()
            passed()
        } else {
            hint.text = "密码错误，请重新输入"
            field.text = ""
            field.forceActiveFocus()
        }
    }

    TextField {
        id: field
        objectName: "stagePasswordField"
        anchors.top: parent.top
        anchors.topMargin: 54
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 60
        echoMode: TextInput.Password
        placeholderText: "密码"
        onAccepted: view.check()
    }
    Text {
        id: hint
        objectName: "stagePasswordHint"
        textFormat: Text.PlainText
        anchors.top: field.bottom
        anchors.topMargin: 6
        anchors.horizontalCenter: parent.horizontalCenter
        font.pixelSize: Theme.fontSmall
        color: Theme.errorColor
    }
    Row {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 18
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 20
        ZQButton { text: "取消"; secondary: true; onClicked: view.close() }
        ZQButton { objectName: "stagePasswordOk"; text: "确定"; onClicked: view.check() }
    }
}
