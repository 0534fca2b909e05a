#include "staging/RenuevaCopiaBaseDatos.h"

#include "platform/excepciones.h"
#include "platform/plataforma.h"
#include "staging/BaseDatosExterna.h"
#include "staging/Manifiesto.h"
#include "staging/Tablas.h"

namespace staging {

namespace {

const char16_t* const kRenovada = u"La base de datos ha cambiado despu\u00E9s de guardarla y se ha vuelto a guardar: ";
const char16_t* const kNoRenovada =
    u"La base de datos ha cambiado despu\u00E9s de guardarla (se ha usado en otro terminal) y no se ha podido "
    u"volver a guardar: ";
// Beside the backup folder, on its volume, so that it takes the saved copy's
// place in one step; never inside it, where the rollback would take a file
// the manifest does not name for a damaged one.
const char16_t* const kFicheroProvisional = u"QVD.FB.renovada";

// Copies `fichero` to `provisional` and checks that nobody wrote it
// meanwhile; the checksum is that of the bytes written.
bool CopiaQuieta(const Texto& fichero, const Texto& provisional, manifiesto::Entrada& huella) {
  manifiesto::HuellaDeCopia vista;
  manifiesto::Entrada despues;
  if (!plataforma::CopiaFichero(fichero, provisional, false, &vista)) return false;
  if (vista.vistos) {
    huella = vista.Huella();
  } else if (!manifiesto::Huella(provisional, huella)) {
    return false;
  }
  return manifiesto::Huella(fichero, despues) && despues == huella;
}

}  // namespace

void RenuevaCopiaBaseDatos(Informe& informe) {
  const Texto app = informe.Datos().aplicacion;
  const basedatos_externa::EnLoGuardado base = basedatos_externa::SuCopia(informe, app + kCarpetaCopia);
  if (base.fichero.empty() || !plataforma::ExisteFichero(base.fichero) || !plataforma::ExisteFichero(base.guardada))
    return;
  manifiesto::Manifiesto m = manifiesto::Manifiesto::Lee(app);
  if (basedatos_externa::ComoSeGuardo(m, base)) return;
  const Texto provisional = app + kCarpetaTemp + u"\\" + kFicheroProvisional;
  if (plataforma::ExisteFichero(provisional)) plataforma::BorraFichero(provisional);  // result ignored: checked by the copy
  manifiesto::Entrada huella;
  // Between the new copy taking the old one's place and the manifest naming
  // it, a power cut leaves a saved file the manifest does not vouch for:
  // the rollback then keeps every copy and says so, and loses nothing.
  if (CopiaQuieta(base.fichero, provisional, huella) && plataforma::SustituyeFichero(provisional, base.guardada) &&
      m.AnotaFichero(base.guardada, base.guardada) && m.Busca(base.guardada) && *m.Busca(base.guardada) == huella && m.Guarda()) {
    informe.Registra(kRenovada + base.fichero);
    return;
  }
  if (plataforma::ExisteFichero(provisional)) plataforma::BorraFichero(provisional);  // result ignored: outside the copy
  const Texto motivo = kNoRenovada + base.fichero;
  informe.Registra(motivo);
  throw Exception(motivo);
}

}  // namespace staging
