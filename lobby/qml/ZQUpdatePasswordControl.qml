import QtQuick 2.12
import QtQuick.Controls 2.12
import PasswordRules 1.0
import "Theme.js" as Theme

// Password change: the old password, the new one twice. Input that cannot be
// right is refused here with a hint; the service judges the old password.
// On success the window returns to the login screen (updatePasswordChanged).
Item {
    id: view
    objectName: "updatePasswordControl"

    property var accountManager: null

    signal showMessage(string text)
    signal openWebPage(string url)
    signal closeRequested()

    readonly property int minLength: PasswordRules.minLength
    readonly property int maxLength: PasswordRules.maxLength
    property string errorText: ""
    property bool busy: false
    property bool changed: false

    readonly property string fontFamily: Theme.font(Qt.fontFamilies())

    // The hint for input that cannot be sent, or "" when it may be.
    function check(oldPwd, newPwd, repeatPwd) {
        return PasswordRules.refusal(oldPwd, newPwd, repeatPwd);
    }

    function submit() {
        // Hints stay in the dialog, under the fields they are about.
        errorText = check(oldField.text, newField.text, repeatField.text);
        if (errorText !== "")
            return;
        if (!accountManager)
            return;
        busy = true;
        changed = false;
        accountManager.updatePassword(oldField.text, newField.text);
        busy = false;
        if (!changed)
            errorText = "密码修改失败，请确认原密码是否正确";
    }

    // The first field takes the keyboard as soon as the dialog shows.
    Component.onCompleted: oldField.forceActiveFocus()

    Connections {
        target: view.accountManager
        ignoreUnknownSignals: true
        function onUpdatePasswordChanged() {
            if (!view.busy)
                return;
            // The window returns to the login screen and says why.
            view.changed = true;
            view.closeRequested();
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scrimColor
        MouseArea { anchors.fill: parent }
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 400)
        height: Math.min(parent.height - 40, form.implicitHeight + 92)
        radius: Theme.radiusLarge
        color: Theme.surfaceColor

        Item {
            id: titleBar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 52
            Image {
                id: lock
                anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
                width: 24; height: 24
                sourceSize.width: Theme.iconMedium; sourceSize.height: Theme.iconMedium
                source: "icons/password-lock.svg"
            }
            Text {
                anchors { left: lock.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
                font.family: view.fontFamily
                font.pixelSize: Theme.fontLarge
                font.bold: true
                color: Theme.textColor
                text: "修改密码"
            }
            Text {
                objectName: "passwordCloseButton"
                anchors { right: parent.right; rightMargin: 18; verticalCenter: parent.verticalCenter }
                font.pixelSize: 22
                color: Theme.hintTextColor
                text: "×"
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    cursorShape: Qt.PointingHandCursor
                    onClicked: view.closeRequested()
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.lineColor }
        }

        Column {
            id: form
            anchors { left: parent.left; right: parent.right; top: titleBar.bottom; margins: Theme.pageMargin }
            spacing: 14
            ScreensPasswordField {
                id: oldField
                objectName: "oldPasswordField"
                placeholderText: "原密码"
                focus: true
                onTextChanged: view.errorText = ""
                onAccepted: view.submit()
            }
            ScreensPasswordField {
                id: newField
                objectName: "newPasswordField"
                placeholderText: "新密码（" + view.minLength + "-" + view.maxLength + "位）"
                onTextChanged: view.errorText = ""
                onAccepted: view.submit()
            }
            ScreensPasswordField {
                id: repeatField
                objectName: "repeatPasswordField"
                placeholderText: "再次输入新密码"
                onTextChanged: view.errorText = ""
                onAccepted: view.submit()
            }
            Text {
                objectName: "passwordErrorText"
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.Wrap
                font.family: view.fontFamily
                font.pixelSize: Theme.fontSmall
                color: Theme.errorColor
                text: view.errorText
                visible: text !== ""
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 20
                ZQButton {
                    objectName: "passwordCancelButton"
                    secondary: true
                    text: "取消"
                    onClicked: view.closeRequested()
                }
                ZQButton {
                    objectName: "passwordSubmitButton"
                    text: "确认修改"
                    enabled: !view.busy
                    onClicked: view.submit()
                }
            }
        }

        ZQSpinner {
            anchors.centerIn: parent
            visible: view.busy
        }
    }
}
