/*
 * Defines the shared parameter block, starting at defaults, and the remembered dialog path.
 */
#include "ParameterFile.h"
#include "ParameterTransfer.h"

ParameterBlock g_parameterBlock = DefaultParameterBlock();
QString g_parameterFilePath;
