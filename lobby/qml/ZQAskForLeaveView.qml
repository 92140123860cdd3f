import QtQuick 2.12
import QtQuick.Controls 2.12
import "Theme.js" as Theme

// Leave request for one lesson: the lesson, how many requests are left, a
// reason, and the request itself. The first time, the leave rules are shown
// once and the flag is saved with the other login values.
Item {
    id: view
    objectName: "askForLeaveView"

    property string userId
    property string token
    property var accountManager
    property var lessonInfo

    signal showMessage(string text)
    signal openWebPage(string url)
    signal closeRequested()
    // The leave rules were shown and their flag saved: the window keeps it for its own saves.
    signal leaveRulesShown()

    // -1 until the service has answered.
    property int remainingCount: -1
    property int totalCount: -1
    property bool countAsked: false
    property string reason: ""
    property string errorText: ""
    property bool busy: false
    property bool rulesVisible: false

    readonly property string fontFamily: Theme.font(Qt.fontFamilies())
    readonly property var presetReasons: ["身体不适", "学校有事", "家中有事", "外出旅行"]

    function lessonValue(key) {
        return lessonInfo && lessonInfo[key] !== undefined && lessonInfo[key] !== null ? String(lessonInfo[key]) : "";
    }
    // "数学 分数的加减" from subject and title; a title that names the subject stands alone.
    function lessonName() {
        var subject = lessonValue("subject");
        var title = lessonValue("title");
        if (title === "")
            return subject !== "" ? subject : "课程";
        return title.indexOf(subject) >= 0 ? title : subject + " " + title;
    }
    function lessonTimeText() {
        var start = lessonValue("startTime");
        var end = lessonValue("endTime");
        if (start === "")
            return "";
        // "yyyy-MM-dd hh:mm:ss" -> "yyyy-MM-dd hh:mm - hh:mm"
        var text = start.substring(0, 16);
        if (end !== "")
            text += " - " + end.substring(11, 16);
        return text;
    }

    function refreshCount() {
        if (!accountManager)
            return;
        var data = accountManager.getLeaveLastCount();
        countAsked = true;
        if (data && data.leaveCount !== undefined) {
            remainingCount = Number(data.leaveCount);
            totalCount = data.totalCount !== undefined ? Number(data.totalCount) : -1;
        } else {
            remainingCount = -1;
        }
    }

    function loginLines() {
        return accountManager ? accountManager.getUserLoginInfo() : [];
    }

    function checkRules() {
        var lines = loginLines();
        rulesVisible = !(lines.length >= 7 && lines[6] === "1");
    }

    function acceptRules() {
        rulesVisible = false;
        leaveRulesShown();
        var lines = loginLines();
        if (!accountManager || lines.length < 6)
            return;
        accountManager.saveUserInfo(lines[0], lines[1], Number(lines[2]), Number(lines[3]), Number(lines[4]),
                                    Number(lines[5]), 1);
    }

    function submit() {
        errorText = "";
        var lessonId = lessonValue("lessonId");
        var text = reason.trim();
        if (lessonId === "") {
            errorText = "没有找到要请假的课程";
            return;
        }
        if (remainingCount === 0) {
            errorText = "本月请假次数已用完，如需请假请联系班主任";
            return;
        }
        if (text === "") {
            errorText = "请选择或填写请假原因";
            return;
        }
        if (!accountManager)
            return;
        busy = true;
        var ok = accountManager.insertLeave(lessonId, text);
        refreshCount();
        busy = false;
        if (ok === 1) {
            showMessage("请假成功");
            closeRequested();
        } else {
            errorText = "请假没有成功，请稍后重试或联系班主任";
        }
    }

    Component.onCompleted: {
        checkRules();
        Qt.callLater(refreshCount);
    }

    // Dims the window behind the dialog and keeps clicks from it.
    Rectangle {
        anchors.fill: parent
        color: Theme.scrimColor
        MouseArea { anchors.fill: parent }
    }

    Rectangle {
        id: dialog
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 480)
        height: Math.min(parent.height - 40, form.implicitHeight + 100)
        radius: Theme.radiusLarge
        color: Theme.surfaceColor

        // Title bar.
        Item {
            id: titleBar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 52
            Image {
                id: titleIcon
                anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
                width: 24; height: 24
                sourceSize.width: Theme.iconMedium; sourceSize.height: Theme.iconMedium
                source: "icons/leave-calendar.svg"
            }
            Text {
                anchors { left: titleIcon.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
                font.family: view.fontFamily
                font.pixelSize: Theme.fontLarge
                font.bold: true
                color: Theme.textColor
                text: "请假申请"
            }
            Text {
                objectName: "leaveCloseButton"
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
            anchors { left: parent.left; right: parent.right; top: titleBar.bottom; margins: 20 }
            spacing: 14

            // The lesson.
            Rectangle {
                width: parent.width
                height: lessonColumn.implicitHeight + 20
                radius: Theme.radiusSmall
                color: Theme.mainColorLight
                Column {
                    id: lessonColumn
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
                    spacing: 4
                    Text {
                        objectName: "leaveLessonText"
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        font.family: view.fontFamily
                        font.pixelSize: Theme.fontNormal
                        font.bold: true
                        color: Theme.textColor
                        text: view.lessonName()
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        font.family: view.fontFamily
                        font.pixelSize: Theme.fontSmall
                        color: Theme.secondaryTextColor
                        text: view.lessonTimeText()
                              + (view.lessonValue("teacherName") !== "" ? "    老师：" + view.lessonValue("teacherName") : "")
                    }
                }
            }

            Text {
                objectName: "leaveCountText"
                font.family: view.fontFamily
                font.pixelSize: Theme.fontNormal
                color: view.remainingCount === 0 ? Theme.errorColor : Theme.secondaryTextColor
                textFormat: Text.PlainText
                text: view.remainingCount < 0 ? (view.countAsked ? "剩余请假次数暂时查不到" : "正在查询剩余请假次数…")
                      : "本月剩余请假次数：" + view.remainingCount + " 次"
                        + (view.totalCount > 0 ? "（共 " + view.totalCount + " 次）" : "")
            }

            Text {
                font.family: view.fontFamily
                font.pixelSize: Theme.fontNormal
                color: Theme.textColor
                text: "请假原因"
            }
            Flow {
                width: parent.width
                spacing: Theme.spacingNormal
                Repeater {
                    model: view.presetReasons
                    delegate: Rectangle {
                        objectName: "leaveReason_" + index
                        readonly property bool chosen: view.reason === modelData
                        width: chipText.implicitWidth + 28
                        height: 30
                        radius: 15
                        color: chosen ? Theme.mainColor : Theme.surfaceColor
                        border.color: chosen ? Theme.mainColor : Theme.lineColor
                        Text {
                            id: chipText
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            font.family: view.fontFamily
                            font.pixelSize: Theme.fontSmall
                            color: parent.chosen ? "#ffffff" : Theme.secondaryTextColor
                            text: modelData
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                view.reason = modelData;
                                reasonField.text = modelData;
                            }
                        }
                    }
                }
            }
            TextArea {
                id: reasonField
                objectName: "leaveReasonField"
                width: parent.width
                height: 72
                wrapMode: TextEdit.Wrap
                font.family: view.fontFamily
                font.pixelSize: Theme.fontNormal
                placeholderText: "也可以写下具体原因（最多100字）"
                selectByMouse: true
                background: Rectangle {
                    radius: Theme.radiusSmall
                    border.color: reasonField.activeFocus ? Theme.mainColor : Theme.lineColor
                }
                onTextChanged: {
                    if (text.length > 100)
                        text = text.substring(0, 100);
                    view.reason = text;
                }
            }
            Text {
                objectName: "leaveErrorText"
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
                    objectName: "leaveCancelButton"
                    secondary: true
                    text: "取消"
                    onClicked: view.closeRequested()
                }
                ZQButton {
                    objectName: "leaveSubmitButton"
                    text: "确认请假"
                    enabled: !view.busy
                    onClicked: view.submit()
                }
            }
        }

        ZQSpinner {
            anchors.centerIn: parent
            visible: view.busy
        }

        // The leave rules, shown once.
        Rectangle {
            objectName: "leaveRulesPanel"
            anchors.fill: parent
            radius: parent.radius
            color: Theme.surfaceColor
            visible: view.rulesVisible
            MouseArea { anchors.fill: parent }
            Column {
                anchors.centerIn: parent
                width: parent.width - 64
                spacing: Theme.spacingLarge
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontLarge
                    font.bold: true
                    color: Theme.textColor
                    text: "请假须知"
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    lineHeight: 1.4
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontNormal
                    color: Theme.secondaryTextColor
                    text: "1. 请至少在上课前提交请假申请，临近上课请直接联系班主任。\n"
                          + "2. 每月的请假次数有限，请假成功后扣除一次。\n"
                          + "3. 请假的课程会由班主任为你另行安排。"
                }
                ZQButton {
                    objectName: "leaveRulesOkButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "我知道了"
                    onClicked: view.acceptRules()
                }
            }
        }
    }
}
