import QtQuick 2.12
import "Theme.js" as Theme

// The exercise buttons of the bottom bar, by exercise mode: practice (1)
// starts and stops the question for the room and opens the analysis;
// correcting (3) opens the correction and the analysis; browsing (4) only
// the analysis; old courseware (2) shows nothing.
Row {
    id: root
    property int exerciseMode: 2
    property bool questionRunning: false
    property bool hasQuestion: false
    signal startClicked()
    signal stopClicked()
    signal analysisClicked()
    signal correctClicked()

    spacing: Theme.spacingNormal
    visible: exerciseMode !== 2

    ExerciseButton {
        objectName: "modeStart"
        visible: root.exerciseMode === 1 && !root.questionRunning
        enabled: root.hasQuestion
        icon: "exercise-start.svg"
        text: "开始练习"
        tip: "让学生开始作答这道题"
        onClicked: root.startClicked()
    }
    ExerciseButton {
        objectName: "modeStop"
        visible: root.exerciseMode === 1 && root.questionRunning
        icon: "exercise-stop.svg"
        text: "结束练习"
        tip: "收回这道题"
        onClicked: root.stopClicked()
    }
    ExerciseButton {
        objectName: "modeCorrect"
        visible: root.exerciseMode === 3
        enabled: root.hasQuestion
        icon: "exercise-correct.svg"
        text: "批改"
        tip: "批改学生的答案"
        onClicked: root.correctClicked()
    }
    ExerciseButton {
        objectName: "modeAnalysis"
        visible: root.exerciseMode === 1 || root.exerciseMode === 3 || root.exerciseMode === 4
        enabled: root.hasQuestion
        icon: "exercise-analysis.svg"
        text: "答案解析"
        tip: "查看这道题的答案和解析"
        onClicked: root.analysisClicked()
    }
}
