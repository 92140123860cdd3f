import QtQuick 2.12
import QtQuick.Controls 2.12
import "Theme.js" as Theme

// A password input in the screens' style.
TextField {
    id: field
    width: parent ? parent.width : 200
    height: 38
    echoMode: TextInput.Password
    maximumLength: 32
    selectByMouse: true
    font.family: Theme.font(Qt.fontFamilies())
    font.pixelSize: Theme.fontNormal
    leftPadding: 12
    background: Rectangle {
        radius: Theme.radiusSmall
        border.color: field.activeFocus ? Theme.mainColor : Theme.lineColor
    }
}
