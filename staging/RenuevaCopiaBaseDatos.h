// Between the save and the database phase the run changes the program
// files, never the database: a till that recorded a sale meanwhile (after
// the connections were counted) has left the saved copy behind, and a
// migration that then failed would put that copy back over the sale.
#pragma once

#include "system/Informe.h"

namespace staging {

// Just before the database phase first attaches (an attachment rewrites the
// file's header): when the database no longer holds what its saved copy
// holds, it is saved again, checked, and the saved copy replaced in one
// durable step. Raises, logged, when that cannot be done: the failure path
// then puts the installation back, and the database, no longer the one saved,
// goes aside whole rather than under the saved copy.
void RenuevaCopiaBaseDatos(Informe& informe);

}  // namespace staging
