import QtQuick 2.12
import QtQuick.Controls 2.12
import "Theme.js" as Theme

// The lesson menu: the lesson's handouts (plans) and, for the chosen plan,
// its columns (the handout menu). A document plan puts its pictures on the
// board as courseware; a plan with columns becomes column documents on the
// board and opens the chosen column's questions.
Rectangle {
    id: root
    property var cloudClass: null
    property var board: null
    property string lessonId: ""
    property var plans: []          // plan objects of the plan list
    property var miniFiles: []      // mini-lesson files, when the lesson is a mini class
    property var columns: []        // handout menu of the chosen plan
    property var handout: ({})      // the chosen plan's columns with their questions
    property string currentPlanId: ""
    property string currentPlanName: ""
    property int currentPlanType: -1
    property string currentColumnId: ""
    property bool loadFailed: false
    property bool loaded: false
    property bool quiet_: false     // choosing without telling the room (after synchronisation)

    signal columnChosen(string planId, string columnId, int columnType, var questions)
    signal coursewareChosen(string text)
    signal mediaChosen(string name, string url)
    signal closeRequested()

    function load() {
        if (root.cloudClass)
            root.cloudClass.getLessonList()
    }
    function planIndex(planId) {
        for (var i = 0; i < root.plans.length; ++i)
            if (String(root.plans[i].id) === String(planId))
                return i
        return -1
    }
    function choosePlan(index) {
        if (index < 0 || index >= root.plans.length || !root.cloudClass)
            return
        var plan = root.plans[index]
        root.currentPlanId = String(plan.id)
        root.currentPlanName = plan.planName || ""
        root.currentPlanType = plan.planType
        root.currentColumnId = ""
        root.columns = []
        root.handout = ({})
        if (plan.planType === 2 || plan.planType === 100)
            root.cloudClass.getCoursewareList(Number(plan.id))
        else
            root.cloudClass.getIdByColumnInfo(Number(root.lessonId), Number(plan.id), plan.planType, plan.planName || "")
    }
    // Scrolls the columns of the chosen plan into view (a small window shows
    // only the plans otherwise).
    // Kept until the user scrolls, as the list settles over a few frames.
    property bool columnsWanted: false
    function showColumns() {
        root.columnsWanted = root.columns.length > 0
        scrollToColumns()
    }
    function scrollToColumns() {
        if (root.columnsWanted)
            menuFlick.contentY = Math.max(0, Math.min(columnsLabel.y, menuFlick.contentHeight - menuFlick.height))
    }
    function columnIndex(columnId) {
        for (var i = 0; i < root.columns.length; ++i)
            if (String(root.columns[i].itemId) === String(columnId))
                return i
        return -1
    }
    function questionsOf(columnId) {
        var columns = root.handout.columns || []
        for (var i = 0; i < columns.length; ++i)
            if (String(columns[i].columnId) === String(columnId)) {
                var questions = []
                for (var j = 0; j < columns[i].questions.length; ++j)
                    questions.push(String(columns[i].questions[j]))
                return questions
            }
        return []
    }
    function chooseColumn(index) {
        if (index < 0 || index >= root.columns.length)
            return
        var column = root.columns[index]
        root.currentColumnId = String(column.itemId)
        if (root.board && !root.quiet_)
            root.board.selectedMenuCommand(1, Number(root.currentPlanId), Number(column.itemId))
        root.columnChosen(root.currentPlanId, root.currentColumnId, column.itemType || 0, questionsOf(column.itemId))
        if (root.cloudClass)
            root.cloudClass.findItemById(Number(root.lessonId), Number(root.currentPlanId), Number(column.itemId), "")
    }
    // After the room's synchronisation: show the plan and column the room is
    // on, without sending anything back.
    function selectSynchronised(planId, columnId) {
        var index = planIndex(planId)
        if (index < 0)
            return false
        if (root.currentPlanId === String(planId) && root.currentColumnId === String(columnId))
            return true
        root.quiet_ = true
        if (root.currentPlanId !== String(planId))
            choosePlan(index)
        var column = columnIndex(columnId)
        if (column >= 0)
            chooseColumn(column)
        root.quiet_ = false
        return column >= 0 || root.currentPlanType === 2 || root.currentPlanType === 100
    }

    color: Theme.popoverColor
    border.color: Theme.lineColor
    radius: Theme.radiusMedium
    clip: true

    Connections {
        target: root.cloudClass
        ignoreUnknownSignals: true
        function onSigHandoutInfo(dataArray) { root.plans = dataArray; root.loaded = true; root.loadFailed = false }
        function onSigMiniHandoutInfo(dataArray) { root.miniFiles = dataArray; root.loaded = true }
        function onSigHandoutMenuInfo(dataArray) {
            root.columns = dataArray
            Qt.callLater(root.showColumns)
        }
        function onSigSendHandoutInfo(dataObjecte) {
            root.handout = dataObjecte
            if (root.board && !root.quiet_)
                root.board.lectureCommand(dataObjecte)
        }
        function onSigCourseware(dataStr) {
            if (root.board && !root.quiet_)
                root.board.setCourseware(dataStr)
            root.coursewareChosen(dataStr)
        }
        function onSigLoadLessonFail() { root.loadFailed = true }
    }

    Rectangle {
        id: header
        width: parent.width
        height: Theme.headerHeight
        color: Theme.barColor
        radius: root.radius
        Rectangle { width: parent.width; height: parent.radius; anchors.bottom: parent.bottom; color: parent.color }
        Image {
            id: headerIcon
            source: "icons/lessonmenu-plan-light.svg"
            width: 18; height: 18
            sourceSize: Qt.size(36, 36)
            anchors.left: parent.left; anchors.leftMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: "课堂讲义"
            color: Theme.barTextColor
            font.pixelSize: Theme.fontLarge
            font.family: Theme.font(Qt.fontFamilies())
            anchors.left: headerIcon.right; anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "menuClose"
            text: "✕"
            color: Theme.barTextColor
            font.pixelSize: Theme.fontLarge
            anchors.right: parent.right; anchors.rightMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
            MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.closeRequested() }
        }
    }

    Flickable {
        id: menuFlick
        onContentHeightChanged: root.scrollToColumns()
        onHeightChanged: root.scrollToColumns()
        onMovementStarted: root.columnsWanted = false
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: body.implicitHeight + 20
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: body
            x: 12; y: 12
            width: parent.width - 24
            spacing: Theme.spacingNormal

            Text {
                objectName: "menuPrompt"
                textFormat: Text.PlainText
                width: parent.width
                text: root.loadFailed ? "获取讲义失败，请您重新进入教室!"
                    : !root.loaded ? "正在获取讲义…"
                    : root.plans.length === 0 && root.miniFiles.length === 0 ? "本节课没有讲义"
                    : root.currentPlanId === "" ? "请选择讲义" : root.currentPlanName
                color: root.loadFailed ? Theme.errorColor : Theme.secondaryTextColor
                font.pixelSize: Theme.fontNormal
                font.family: Theme.font(Qt.fontFamilies())
                elide: Text.ElideRight
            }

            Repeater {
                model: root.plans
                delegate: Rectangle {
                    objectName: "plan_" + modelData.id
                    readonly property bool current: String(modelData.id) === root.currentPlanId
                    width: body.width
                    height: planText.implicitHeight + 16
                    radius: Theme.radiusSmall
                    color: current ? Theme.accentLight : (planMouse.containsMouse ? "#f6f6f6" : Theme.popoverColor)
                    border.color: current ? Theme.accentColor : Theme.lineColor
                    Column {
                        id: planText
                        x: 10; y: 8
                        width: parent.width - 20
                        spacing: 2
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: (modelData.planType === 2 || modelData.planType === 100 ? "[课件] " : "") + (modelData.planName || "")
                            color: Theme.textColor
                            font.pixelSize: Theme.fontNormal
                            font.bold: parent.parent.current
                            font.family: Theme.font(Qt.fontFamilies())
                            elide: Text.ElideRight
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: (modelData.createName || "") + (modelData.planDesc ? " · " + modelData.planDesc : "")
                            color: Theme.secondaryTextColor
                            font.pixelSize: Theme.fontSmall
                            font.family: Theme.font(Qt.fontFamilies())
                            elide: Text.ElideRight
                        }
                    }
                    MouseArea { id: planMouse; anchors.fill: parent; hoverEnabled: true; onClicked: root.choosePlan(index) }
                }
            }

            Repeater {
                model: root.miniFiles
                delegate: Rectangle {
                    readonly property bool isMedia: modelData.type === 14 && !(modelData.images && modelData.images.length)
                    width: body.width
                    height: 36
                    radius: Theme.radiusSmall
                    border.color: Theme.lineColor
                    Text {
                        textFormat: Text.PlainText
                        x: 10
                        width: parent.width - 20
                        anchors.verticalCenter: parent.verticalCenter
                        text: (parent.isMedia ? "♪ " : "") + (modelData.fileName || "")
                        color: Theme.textColor
                        font.pixelSize: Theme.fontNormal
                        font.family: Theme.font(Qt.fontFamilies())
                        elide: Text.ElideRight
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            if (parent.isMedia)
                                root.mediaChosen(modelData.fileName || "", modelData.path || "")
                            else if (root.cloudClass)
                                root.cloudClass.getCoursewareList(index)
                        }
                    }
                }
            }

            Text {
                id: columnsLabel
                onYChanged: root.scrollToColumns()
                visible: root.columns.length > 0
                topPadding: 6
                text: "栏目"
                color: Theme.secondaryTextColor
                font.pixelSize: Theme.fontSmall
                font.family: Theme.font(Qt.fontFamilies())
            }

            ExerciseHandoutMenu {
                width: body.width
                columns: root.columns
                handout: root.handout
                currentColumnId: root.currentColumnId
                onColumnClicked: root.chooseColumn(index)
            }
        }
    }
}
