#include "qmlfilescheck.h"
#include "qmltypes.h"
#include "shell/windowlayout.h"
#include "windowcontext.h"

#include <QQmlApplicationEngine>
#include <QtTest>

// Every QML file of the classroom window, created with the program's types and
// context properties, gives no QML warning: a warning there is a binding that
// reads something missing, which the window shows as a blank or a wrong value.
class tst_ClassroomQmlFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_collector.install();
        registerClassroomQmlTypes();
        prepareClassroomWindow(m_engine, computeWindowLayout(1280, 720, false), false);
    }

    void loadsWithoutWarning_data() { addResourceQmlFileRows(); }
    void loadsWithoutWarning() { verifyQmlFileLoadsQuietly(m_engine, m_collector); }

private:
    WarningCollector m_collector{WarningCollector::Kind::Qml};
    QQmlApplicationEngine m_engine;
};

QTEST_MAIN(tst_ClassroomQmlFiles)
#include "tst_classroomqmlfiles.moc"
