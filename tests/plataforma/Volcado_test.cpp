// The flush of a volume that runs apart while the save records its copy.
// Each case runs in a process of its own (a death test re-run from the
// start), where the power-cut model and the fault seam read their settings
// afresh; the folder is made by the parent and named to the child.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/plataforma.h"
#include "platform/posix/posix_comun.h"
#include "tests/plataforma/Entorno.h"

namespace {

namespace fs = std::filesystem;
using texto::Texto;

const char kCarpeta[] = "ZELVANO_PRUEBA_VOLCADO_CARPETA";

void Escribe(const std::string& ruta, const std::string& bytes) { std::ofstream(ruta, std::ios::binary) << bytes; }

// The parent's own folder, or in the child the one the parent named.
class CarpetaCompartida {
 public:
  CarpetaCompartida() {
    if (const char* r = std::getenv(kCarpeta)) {
      ruta_ = r;
      return;
    }
    propia_ = std::make_unique<prueba::CarpetaTemporal>();
    ruta_ = propia_->Ruta();
    ::setenv(kCarpeta, ruta_.c_str(), 1);
  }
  ~CarpetaCompartida() {
    if (propia_) ::unsetenv(kCarpeta);
  }
  std::string operator/(const char* nombre) const { return ruta_ + "/" + nombre; }
  Texto Texto_() const { return texto::DeUtf8(ruta_); }

 private:
  std::unique_ptr<prueba::CarpetaTemporal> propia_;
  std::string ruta_;
};

// What was written before the flush began is on the disk once it has been
// waited for; what was written while it ran is not, unless it was made
// durable on its own. The cut is applied as a power cut leaves the disk.
TEST(VolcadoAparte, LlevaAlDiscoLoEscritoAntesDeEmpezarYNoLoDeDespues) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const CarpetaCompartida c;
  EXPECT_EXIT(
      {
        ::setenv("ZELVANO_CORTE_EN", "1000000", 1);
        ::setenv("ZELVANO_CORTE_RAIZ", (c / "").c_str(), 1);
        Escribe(c / "reposo.txt", "en reposo");
        // The first operation takes the installation at rest.
        if (!plataforma::CreaDirectorio(texto::DeUtf8(c / "sub"))) std::_Exit(2);
        Escribe(c / "antes.txt", "antes");
        plataforma::VolcadoAparte volcado(c.Texto_());
        Escribe(c / "durante.txt", "durante");
        if (!plataforma::EscribeFicheroSeguro(texto::DeUtf8(c / "seguro.txt"), "seguro")) std::_Exit(3);
        const bool bien = volcado.Espera();
        plataforma::posix::CorteAplica();
        std::_Exit(bien ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(fs::file_size(c / "reposo.txt"), 9u);
  EXPECT_EQ(fs::file_size(c / "antes.txt"), 5u);
  EXPECT_EQ(fs::file_size(c / "durante.txt"), 0u);
  EXPECT_EQ(fs::file_size(c / "seguro.txt"), 6u);
}

// A flush the seam makes fail is reported when it is waited for, with the
// error the test chose, as VuelcaVolumen reports it.
TEST(VolcadoAparte, UnFalloInyectadoSeDiceAlEsperarlo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const CarpetaCompartida c;
  EXPECT_EXIT(
      {
        ::setenv("ZELVANO_FALLO_EN", "1", 1);
        ::setenv("ZELVANO_FALLO_ERROR", "disco_lleno", 1);
        plataforma::VolcadoAparte volcado(c.Texto_());
        const bool bien = volcado.Espera();
        std::_Exit(!bien && plataforma::UltimoError() == plataforma::ERROR_DISCO_LLENO ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
