// Asks before signing out or switching between student and parent.
ZQConfirmBox {
    id: tips
    objectName: "exitTips"
    // "signOut" or "switchRole"
    property string action: "signOut"
    property bool isStudentUser: true
    title: action === "signOut" ? "退出登录" : "切换身份"
    text: action === "signOut" ? "确定要退出当前账号吗？"
                               : (isStudentUser ? "确定切换为家长身份吗？切换后进入课程为旁听。"
                                                : "确定切换为学生身份吗？")
    function ask(what) { action = what; open() }
}
