import QtQuick 2.7
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.3
import ZQAccountManagerAdapter 1.0
import ZQLessonManagerAdapter 1.0

// Sign-in and the lesson list with their actions: enter a live lesson, open
// a lesson's courseware in the classroom, prepare a replay.
Item {
    id: panel
    property bool signedIn: false
    property string notice: ""

    ZQAccountManagerAdapter {
        id: account
        onLoginSucceed: {
            panel.signedIn = true
            panel.notice = message
            account.saveUserInfo(phone.text, "", 0, 0, 1, 0, 0)
            lessons.setUserType(true)
            lessons.getStudentLessonListInfo({ "pageIndex": 1, "pageSize": 20 })
        }
        onLoginFailed: panel.notice = message
        onSigTokenFail: { panel.signedIn = false; panel.notice = "登录已过期,请重新登录!" }
    }

    ZQLessonManagerAdapter {
        id: lessons
        lessonType: "A"
        onStudentLesonListInfoChanged: lessonModel.fill(lessonInfo.list || [])
        onSigMessageBoxInfo: panel.notice = strMsg
        onShowEnterRoomStatusTips: panel.notice = statusText
        onSigRepeatPlayer: panel.notice = "录播暂未生成，请在课程结束半小时后进行查看!"
        onRequestTimerOut: panel.notice = "网络超时, 请稍后再试"
        onLessonlistRenewSignal: lessons.getStudentLessonListInfo({ "pageIndex": 1, "pageSize": 20 })
    }

    ListModel {
        id: lessonModel
        function fill(list) {
            clear()
            for (var i = 0; i < list.length; ++i)
                append({ "lessonId": list[i].lessonId, "title": list[i].title_short,
                         "startTime": list[i].startTime, "status": list[i].status,
                         "hasRecord": list[i].hasRecord, "lesson": list[i] })
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        RowLayout {
            visible: !panel.signedIn
            spacing: 8
            TextField { id: phone; text: "13800000000"; placeholderText: "手机号"; Layout.preferredWidth: 200 }
            TextField { id: password; echoMode: TextInput.Password; placeholderText: "密码"; Layout.preferredWidth: 160
                        onAccepted: account.login(phone.text, password.text) }
            Button { text: "登录"; onClicked: account.login(phone.text, password.text) }
        }

        Label { text: panel.notice; color: "#c0392b"; visible: panel.notice.length > 0 }

        ListView {
            id: lessonList
            visible: panel.signedIn
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            model: lessonModel
            delegate: Rectangle {
                width: lessonList.width
                height: 48
                radius: 4
                color: "white"
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 8
                    Label { text: model.title; Layout.fillWidth: true; elide: Text.ElideRight }
                    Label { text: model.startTime; color: "#888" }
                    Button { text: "进入教室"; visible: model.status === 0
                             onClicked: lessons.getEnterClass(String(model.lessonId)) }
                    Button { text: "查看课件"
                             onClicked: lessons.getLookCourse({ "lessonId": model.lessonId, "lessonStatus": model.status }) }
                    Button { text: "回放"; visible: model.hasRecord === 1
                             onClicked: lessons.getRepeatPlayer(model.lesson) }
                }
            }
        }

        // Keeps the sign-in row at the top while the list is hidden.
        Item { Layout.fillHeight: true; visible: !panel.signedIn }
    }
}
