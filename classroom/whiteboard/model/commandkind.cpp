/*
 * Classifies command names. Stroke names must match exactly, while the exercise, answer-picture
 * and column tests match any name that merely contains their key text.
 */
#include "commandkind.h"

namespace CommandKind {

bool isStroke(const QString &command)
{
    return command == QLatin1String("trail") || command == QLatin1String("polygon")
        || command == QLatin1String("ellipse");
}

bool isExerciseOnly(const QString &command)
{
    return command.contains(QLatin1String("questionAnswer")) || isAnswerPicture(command)
        || command == QLatin1String("correct");
}

bool isAnswerPicture(const QString &command)
{
    return command.contains(QLatin1String("answerPicture"));
}

bool isColumnSync(const QString &command)
{
    return command.contains(QLatin1String("column"));
}

} // namespace CommandKind
