#pragma once

// Validity of STN resource codes by fiscal year.

#include "DataAccess.h"

#include <QString>

#include <memory>

namespace pcasp {

// The code's digits read as an integer (no digits: 0). 2019 and 2020 onwards each
// have their set of valid codes; any other year before 2020 accepts every code.
bool FonteSTNValida(const QString &codigo, int ano);

// The PCASP helpers over the current-year database.
class TdmPCASP {
public:
    explicit TdmPCASP(std::shared_ptr<IPCASPDataAccess> dados) : m_dados(std::move(dados)) {}
    // The fiscal year is the client record's MEXER, read at every call; a MEXER that
    // is not a number raises shell::ErroConversao.
    bool FonteSTNValida(const QString &codigo);

private:
    std::shared_ptr<IPCASPDataAccess> m_dados;
};

}  // namespace pcasp
