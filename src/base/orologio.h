#pragma once

#include <QDate>

#include <functional>

namespace Base {

// Today's date as the program sees it: the system's date, or a stated day in the tests. The
// program holds one (Generale::Contesto::orologio); the installation tool, which has no stated
// day, reads the system's.
using Orologio = std::function<QDate()>;
QDate dataDiSistema();

} // namespace Base
