import QtQuick 2.9
import QtQuick.Controls 2.2
import "Theme.js" as Theme

// Sign-in: user name, password, remember password, automatic login, the
// forgotten-password and sign-up links, and the student/parent choice.
Rectangle {
    id: view
    objectName: "loginView"
    property alias userName: userField.text
    property alias password: passwordField.text
    property alias rememberPassword: rememberBox.checked
    property alias autoLogin: autoBox.checked
    property bool isStudentUser: true
    property alias message: messageText.text
    property bool busy: false
    signal loginRequested(string user, string password)
    signal roleChosen(bool student)
    signal openWebPage(string url)
    signal logoClicked()
    signal minimizeRequested()
    signal closeRequested()

    color: Theme.surfaceColor
    radius: Theme.radiusMedium
    clip: true

    function submit() {
        if (userField.text.length === 0 || passwordField.text.length === 0) {
            messageText.text = userField.text.length === 0 ? "请输入手机号" : "请输入密码"
            return
        }
        messageText.text = ""
        loginRequested(userField.text, passwordField.text)
    }

    // Left: the welcome side in the main colour, with the logo.
    Rectangle {
        id: banner
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width * 0.42
        color: Theme.mainColor
        Rectangle { anchors.right: parent.right; width: 8; height: parent.height; color: parent.color }
        Column {
            anchors.centerIn: parent
            spacing: 18
            Image {
                objectName: "loginLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                source: "icons/logo-light.svg"
                sourceSize.width: 84
                sourceSize.height: 84
                MouseArea { anchors.fill: parent; onClicked: view.logoClicked() }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "学生端"
                font.pixelSize: 28
                font.bold: true
                color: "white"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "一对一在线辅导，随时随地上课"
                font.pixelSize: Theme.fontNormal
                color: "#ffe3d6"
            }
        }
    }

    // Window buttons: the window has no frame of its own.
    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        z: 2
        Repeater {
            model: [{ "t": "—", "n": "minimize" }, { "t": "✕", "n": "close" }]
            Text {
                objectName: "login_" + modelData.n
                textFormat: Text.PlainText
                width: 32; height: 28
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: modelData.t
                font.pixelSize: Theme.fontLarge
                color: Theme.hintTextColor
                MouseArea {
                    anchors.fill: parent
                    onClicked: modelData.n === "close" ? view.closeRequested() : view.minimizeRequested()
                }
            }
        }
    }

    Column {
        id: form
        anchors.left: banner.right
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: Math.max(24, parent.width * 0.06)
        anchors.rightMargin: Math.max(24, parent.width * 0.06)
        spacing: 12

        Row {
            spacing: 28
            Repeater {
                model: [{ "t": "我是学生", "s": true }, { "t": "我是家长", "s": false }]
                Column {
                    objectName: modelData.s ? "roleStudent" : "roleParent"
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        text: modelData.t
                        font.pixelSize: Theme.fontLarge
                        font.bold: view.isStudentUser === modelData.s
                        color: view.isStudentUser === modelData.s ? Theme.mainColor : Theme.secondaryTextColor
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: view.roleChosen(modelData.s)
                        }
                    }
                    Rectangle {
                        width: parent.width; height: 2
                        color: view.isStudentUser === modelData.s ? Theme.mainColor : "transparent"
                    }
                }
            }
        }

        TextField {
            id: userField
            objectName: "userField"
            width: parent.width
            placeholderText: "请输入手机号"
            selectByMouse: true
            inputMethodHints: Qt.ImhDigitsOnly
            KeyNavigation.tab: passwordField
            onAccepted: passwordField.forceActiveFocus()
        }
        TextField {
            id: passwordField
            objectName: "passwordField"
            width: parent.width
            placeholderText: "请输入密码"
            echoMode: TextInput.Password
            selectByMouse: true
            onAccepted: view.submit()
        }
        Text {
            id: messageText
            objectName: "loginMessage"
            textFormat: Text.PlainText
            width: parent.width
            height: Math.max(implicitHeight, 16)
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontSmall
            color: Theme.errorColor
        }
        Item {
            width: parent.width
            height: rememberBox.implicitHeight
            CheckBox {
                id: rememberBox
                objectName: "rememberBox"
                text: "记住密码"
                padding: 0
                font.pixelSize: Theme.fontSmall
                onCheckedChanged: if (!checked) autoBox.checked = false
            }
            CheckBox {
                id: autoBox
                objectName: "autoLoginBox"
                anchors.left: rememberBox.right
                anchors.leftMargin: Theme.contentMargin
                text: "自动登录"
                padding: 0
                font.pixelSize: Theme.fontSmall
                onCheckedChanged: if (checked) rememberBox.checked = true
            }
            Text {
                objectName: "forgetPasswordLink"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "忘记密码?"
                font.pixelSize: Theme.fontSmall
                color: Theme.mainColor
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: view.openWebPage(URL_ForgetPassword)
                }
            }
        }
        ZQButton {
            id: loginButton
            objectName: "loginButton"
            width: parent.width
            height: 40
            text: view.busy ? "登录中..." : "登 录"
            fontSize: Theme.fontLarge
            enabled: !view.busy
            onClicked: view.submit()
        }
        Item {
            objectName: "signUpLink"
            anchors.horizontalCenter: parent.horizontalCenter
            width: signUpRow.width
            height: signUpRow.height
            Row {
                id: signUpRow
                Text {
                    textFormat: Text.PlainText
                    text: "还没有账号？"
                    font.pixelSize: Theme.fontSmall
                    color: Theme.secondaryTextColor
                }
                Text {
                    textFormat: Text.PlainText
                    text: "立即注册"
                    font.pixelSize: Theme.fontSmall
                    color: Theme.mainColor
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: view.openWebPage(URL_SignUp)
            }
        }
    }
}
