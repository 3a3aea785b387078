// SPDX-License-Identifier: MIT
// The tables the web page needs before its module has started, written out from the ones the
// programs use: the editions' names, the 6-bit to 8-bit palette levels and the sixteen text
// colours. The site's build runs cascadium-page-tables to write them as cascadium-tables.js.
#pragma once

#include <string>

namespace cascadium {

// The script: it defines `cascadiumTables` = {editions, levels, textColours}.
std::string PageTablesScript();

}  // namespace cascadium
