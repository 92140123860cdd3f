#include "qmltypes.h"

#include "shell/curriculumdata.h"

#include <QtQml>

void registerClassroomQmlTypes()
{
    qmlRegisterType<CurriculumData>("CurriculumData", 1, 0, "CurriculumData");
}
