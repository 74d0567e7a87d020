#include "TempProgramFolder.h"

#include "platform/core/ProgramFolder.h"

TempProgramFolder::TempProgramFolder()
    : m_previous(ProgramFolder())
{
    SetProgramFolder(m_dir.path());
}

TempProgramFolder::~TempProgramFolder()
{
    SetProgramFolder(m_previous);
}
