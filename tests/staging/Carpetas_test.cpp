// Folder copy and delete on real folders.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/plataforma.h"
#include "staging/Carpetas.h"
#include "staging/Manifiesto.h"
#include "tests/staging/Entorno.h"
#include "tests/staging/Instalacion.h"
#include "tests/staging/Ventana.h"

namespace prueba {
namespace {

// Converts a filesystem path to the program's text type through its UTF-8 string; U does the
// reverse, so log lines can be compared as std::string.
Texto T(const fs::path& p) { return texto::DeUtf8(p.string()); }
std::string U(const Texto& t) { return texto::AUtf8(t); }

// Returns the log lines added since index desde. The callers take desde as the log size just
// before the call under test, so earlier tests' lines are left out. A desde at or past the end
// gives an empty vector.
std::vector<std::string> LineasNuevas(TfV& v, size_t desde) {
  std::vector<std::string> r;
  const auto& lineas = v.MemoBackup->Lines();
  for (size_t i = desde; i < lineas.size(); ++i) r.push_back(U(lineas[i]));
  return r;
}

// Builds the expected panel caption from its two halves joined by the platform's decimal
// separator, so the cases hold whatever the locale; for example "0" and "49 KB" become "0<sep>49
// KB".
Texto Tamano(const char* entero, const char* unidad) {
  return texto::DeUtf8(entero) + plataforma::SeparadorDecimal() + texto::DeUtf8(unidad);
}

TEST(CopiaCarpeta, CopiaElArbolEnProfundidadConDosLineasPorFichero) {
  TfV& v = Ventana();
  CarpetaTemporal tmp;
  // The source mixes a hidden entry, a nested folder two levels deep, an empty folder and a binary
  // file holding NUL bytes, so the copy is checked on each kind of entry.
  const Arbol origen = {
      {"a.txt", "uno"},
      {".oculto", "dos"},
      {"sub", kCarpeta},
      {"sub/b.txt", "tres"},
      {"sub/hondo", kCarpeta},
      {"sub/hondo/c.bin", std::string("\0\1\2", 3)},
      {"vacia", kCarpeta},
  };
  CreaArbol(tmp.Ruta() / "origen", origen);
  // The destination keeps what has no counterpart and gets the rest overwritten.
  CreaArbol(tmp.Ruta() / "destino", {{"a.txt", "viejo"}, {"queda.txt", "se queda"}});

  // Log size taken before the copy, so that only this copy's lines are counted below.
  const size_t antes = v.MemoBackup->Lines().size();
  double total = 0;
  v.CopiaCarpeta(T(tmp.Ruta() / "origen"), T(tmp.Ruta() / "destino"), total);

  Arbol esperado = origen;
  esperado["queda.txt"] = "se queda";
  EXPECT_EQ(Diferencias(LeeArbol(tmp.Ruta() / "destino"), esperado), "");
  // Only file bytes add to the total: a.txt 3, .oculto 3, sub/b.txt 4 and sub/hondo/c.bin 3, so
  // 13. Folders add nothing.
  EXPECT_EQ(total, 3 + 3 + 4 + 3);

  const std::vector<std::string> lineas = LineasNuevas(v, antes);
  const LogReducido log = Reduce(lineas);
  // The new lines must reduce to a single copy block with no other line around it.
  ASSERT_EQ(log.lineas, std::vector<std::string>{"<copias>"});
  // Eight lines for the four files in the source, two per file.
  EXPECT_EQ(lineas.size(), 8u);
  EXPECT_EQ(log.copias[0],
            CopiasEsperadas(origen, (tmp.Ruta() / "origen").string(), (tmp.Ruta() / "destino").string()));
}

TEST(CopiaCarpeta, OrigenVacioOAusenteSoloCreaElDestino) {
  TfV& v = Ventana();
  // An empty source and a missing source run through the same checks.
  for (const bool existe : {true, false}) {
    SCOPED_TRACE(existe ? "origen vacio" : "origen ausente");
    CarpetaTemporal tmp;
    if (existe) fs::create_directories(tmp.Ruta() / "origen");
    const size_t antes = v.MemoBackup->Lines().size();
    // The total starts at 7 and must still be 7 afterwards, which shows that no bytes were added
    // when nothing was copied.
    double total = 7;
    v.CopiaCarpeta(T(tmp.Ruta() / "origen"), T(tmp.Ruta() / "destino"), total);
    EXPECT_TRUE(fs::is_directory(tmp.Ruta() / "destino"));
    EXPECT_TRUE(fs::is_empty(tmp.Ruta() / "destino"));
    EXPECT_EQ(v.MemoBackup->Lines().size(), antes);
    EXPECT_EQ(total, 7);
  }
}

TEST(CopiaCarpeta, PanelDeTamanos) {
  TfV& v = Ventana();
  struct Caso {
    double totalPrevio;
    size_t bytes;
    Texto fichero, acumulado;
  };
  // 500 bytes is 500/1024 = 0.488 KB, shown as 0.49; 1023 rounds to 1.00 KB. At 1024 the running
  // total is shown in MB (1024/1048576 is about 0.001, so 0.00). The last case ends exactly at
  // 3145728 bytes, which is 3.00 MB.
  const std::vector<Caso> casos = {
      {0, 500, Tamano("0", "49 KB"), Tamano("0", "49 KB")},
      {0, 1023, Tamano("1", "00 KB"), Tamano("1", "00 KB")},
      {0, 1024, Tamano("1", "00 KB"), Tamano("0", "00 MB")},
      {3145728 - 2048, 2048, Tamano("2", "00 KB"), Tamano("3", "00 MB")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.bytes);
    CarpetaTemporal tmp;
    Escribe(tmp.Ruta() / "origen" / "f.bin", std::string(c.bytes, 'x'));
    // The running total is seeded per case so the accumulated caption is checked across unit
    // boundaries.
    double total = c.totalPrevio;
    v.CopiaCarpeta(T(tmp.Ruta() / "origen"), T(tmp.Ruta() / "destino"), total);
    EXPECT_EQ(total, c.totalPrevio + c.bytes);
    EXPECT_EQ(v.ST_F->Caption(), c.fichero);
    EXPECT_EQ(v.ST_T->Caption(), c.acumulado);
  }
}

TEST(CopiaCarpeta, CuentaLoQueNoLlegaAlDestino) {
  TfV& v = Ventana();
  struct Caso {
    const char* nombre;
    Arbol destinoPrevio;
    int fallos;
  };
  const std::vector<Caso> casos = {
      {"todo copiado", {}, 0},
      {"carpeta en lugar de un fichero", {{"a.txt", kCarpeta}}, 1},
      {"fichero en lugar de una carpeta", {{"sub", "fichero"}}, 2},  // the folder and its file
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    CarpetaTemporal tmp;
    CreaArbol(tmp.Ruta() / "origen", {{"a.txt", "a"}, {"sub/b.txt", "b"}});
    // The destination is created first so that it exists even in the case whose prior tree is
    // empty.
    fs::create_directories(tmp.Ruta() / "destino");
    CreaArbol(tmp.Ruta() / "destino", c.destinoPrevio);
    double total = 0;
    // The count comes from CopiaCarpetaContando: a folder sitting where a.txt should go blocks
    // that one file.
    EXPECT_EQ(staging::CopiaCarpetaContando(v, T(tmp.Ruta() / "origen"), T(tmp.Ruta() / "destino"), total).cuenta,
              c.fallos);
  }
}

// A destination the system refuses to overwrite (held open by a running
// program, or read-only): a failure only when it does not already hold the
// saved bytes.
TEST(CopiaCarpeta, UnDestinoQueNoSeDejaSobrescribirSoloFallaSiDifiere) {
  TfV& v = Ventana();
  struct Caso {
    const char* nombre;
    bool bloqueado;
    std::string contenidoDestino;
    int fallos;
  };
  const std::vector<Caso> casos = {
      {"bloqueado con lo mismo", true, "guardado", 0},
      {"bloqueado con otra cosa", true, "nuevo", 1},
      {"solo lectura con lo mismo", false, "guardado", 0},
      {"solo lectura con otra cosa", false, "nuevo", 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    CarpetaTemporal tmp;
    Escribe(tmp.Ruta() / "origen" / "Zelvano.exe", "guardado");
    const fs::path destino = tmp.Ruta() / "destino" / "Zelvano.exe";
    Escribe(destino, c.contenidoDestino);
    // The lock lives only for this iteration and is released when the unique_ptr goes out of scope
    // at the end of the loop body.
    std::unique_ptr<Bloqueo> bloqueo;
    if (c.bloqueado) {
      bloqueo = std::make_unique<Bloqueo>(destino);
    } else {
      // The second way to refuse an overwrite: the destination is made read-only instead of held
      // open.
      ASSERT_TRUE(plataforma::PonAtributos(T(destino), plataforma::ATR_SOLO_LECTURA));
    }
    double total = 0;
    EXPECT_EQ(staging::CopiaCarpetaContando(v, T(tmp.Ruta() / "origen"), T(tmp.Ruta() / "destino"), total).cuenta,
              c.fallos);
    // In every case the destination keeps what it held before. The cases with 0 failures are those
    // where it already matched the source bytes.
    EXPECT_EQ(Lee(destino), c.contenidoDestino);
  }
}

TEST(BorraCarpeta, BorraArbolesConSoloLecturaYRutasLargas) {
  TfV& v = Ventana();
  CarpetaTemporal tmp;
  CreaArbol(tmp.Ruta() / "arbol", {{"a.txt", "a"}, {"sub/b.txt", "b"}, {"sub/solo.txt", "c"}, {"vacia", kCarpeta}});
  // A read-only file inside a folder that is itself marked read-only, so the deletion has to get
  // past both.
  ASSERT_TRUE(plataforma::PonAtributos(T(tmp.Ruta() / "arbol" / "sub" / "solo.txt"), plataforma::ATR_SOLO_LECTURA));
  ASSERT_TRUE(plataforma::PonAtributos(T(tmp.Ruta() / "arbol" / "sub"), plataforma::ATR_SOLO_LECTURA |
                                                                          plataforma::ATR_DIRECTORIO));
  // The sibling lies outside the deleted folder and must survive, which shows the deletion stays
  // inside its target.
  Escribe(tmp.Ruta() / "vecino.txt", "fuera");

  EXPECT_TRUE(v.BorraCarpeta(T(tmp.Ruta() / "arbol")));
  EXPECT_FALSE(fs::exists(tmp.Ruta() / "arbol"));
  EXPECT_EQ(Lee(tmp.Ruta() / "vecino.txt"), "fuera");

  // Paths far beyond 259 characters: the folder itself and the entries
  // inside it are deleted, its parent and sibling stay.
  fs::path largo = tmp.Ruta() / "largo";
  while (largo.string().size() < 300) largo /= std::string(40, 'n');
  Escribe(largo / std::string(60, 'f'), "hondo");
  Escribe(largo.parent_path() / "hermano.txt", "hermano");
  ASSERT_GT(largo.string().size(), 259u);
  EXPECT_TRUE(v.BorraCarpeta(T(largo)));
  EXPECT_FALSE(fs::exists(largo));
  EXPECT_EQ(Lee(largo.parent_path() / "hermano.txt"), "hermano");
  // The parent of the long path is then deleted on its own, along with the sibling file left in
  // it.
  EXPECT_TRUE(v.BorraCarpeta(T(tmp.Ruta() / "largo")));
  EXPECT_FALSE(fs::exists(tmp.Ruta() / "largo"));
}

// The save records each copied file from the bytes the copy wrote, without
// reading it back: what it records must be what a later read finds, for an
// empty file, a small one and one of several pieces; a copy that fails must
// not leave an earlier entry vouching for the file.
TEST(CopiaCarpeta, ElManifiestoAnotaLoQueLaCopiaEscribio) {
  TfV& v = Ventana();
  CarpetaTemporal tmp;
  // 300 KiB plus 17 bytes, so the file spans several pieces and the last one is partial. The bytes
  // follow the index, so no two neighbouring pieces repeat.
  std::string grande(300 * 1024 + 17, '\0');
  for (size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<char>((i * 131) ^ (i >> 9));
  CreaArbol(tmp.Ruta() / "origen", {{"vacio.dat", ""}, {"sub", kCarpeta}, {"sub/poco.txt", "poco"},
                                     {"sub/grande.bin", grande}});
  // The manifest is rooted at the temporary folder, given with a trailing slash.
  const Texto app = T(tmp.Ruta()) + u"/";
  staging::manifiesto::Manifiesto m(app);
  double total = 0;
  ASSERT_EQ(staging::CopiaCarpetaContando(v, T(tmp.Ruta() / "origen"), T(tmp.Ruta() / "copia"), total, nullptr, &m)
                .cuenta,
            0);
  // For each copied file, the entry recorded during the copy is compared with a fingerprint
  // computed now from the bytes on disk.
  for (const char* f : {"vacio.dat", "sub/poco.txt", "sub/grande.bin"}) {
    const Texto copia = T(tmp.Ruta() / "copia" / f);
    const staging::manifiesto::Entrada* e = m.Busca(copia);
    ASSERT_NE(e, nullptr) << f;
    staging::manifiesto::Entrada leida;
    ASSERT_TRUE(staging::manifiesto::Huella(copia, leida)) << f;
    EXPECT_EQ(e->tamano, leida.tamano) << f;
    EXPECT_EQ(e->crc, leida.crc) << f;
    EXPECT_TRUE(m.Coincide(copia)) << f;
  }
  // The recorded size must equal the whole buffer, 307217 bytes.
  EXPECT_EQ(m.Busca(T(tmp.Ruta() / "copia" / "sub" / "grande.bin"))->tamano, grande.size());

  // The same destination copied again from a source that is gone.
  const Texto poco = T(tmp.Ruta() / "copia" / "sub" / "poco.txt");
  // poco.txt already has an entry from the copy above. A failed copy onto it must drop that entry,
  // not leave it vouching for the file.
  EXPECT_FALSE(m.CopiaAnotando(T(tmp.Ruta() / "no_existe.txt"), poco));
  EXPECT_EQ(m.Busca(poco), nullptr);
  EXPECT_FALSE(m.Coincide(poco));
}

TEST(BorraCarpeta, CarpetaAusenteDevuelveFalsoSinTocarNada) {
  TfV& v = Ventana();
  CarpetaTemporal tmp;
  Escribe(tmp.Ruta() / "otro.txt", "sigue");
  // A snapshot of the whole temporary folder, so that any change made by the failed deletion shows
  // up as a difference.
  const Arbol antes = LeeArbol(tmp.Ruta());
  EXPECT_FALSE(v.BorraCarpeta(T(tmp.Ruta() / "no_existe")));
  EXPECT_EQ(Diferencias(LeeArbol(tmp.Ruta()), antes), "");
}

TEST(BorraCarpeta, LosEnlacesSeQuitanSinEntrarEnSuDestino) {
  TfV& v = Ventana();
  CarpetaTemporal tmp;
  const Arbol fuera = {{"importante.txt", "no se toca"}, {"sub", kCarpeta}, {"sub/mas.txt", "tampoco"}};
  CreaArbol(tmp.Ruta() / "fuera", fuera);
  Escribe(tmp.Ruta() / "suelto.txt", "fichero de fuera");
  CreaArbol(tmp.Ruta() / "arbol", {{"propio.txt", "propio"}, {"sub", kCarpeta}});
  // Two folder links and one file link point outside the tree, one of them nested inside sub, so
  // both the top level and a nested level are exercised.
  fs::create_directory_symlink(tmp.Ruta() / "fuera", tmp.Ruta() / "arbol" / "enlace_carpeta");
  fs::create_directory_symlink(tmp.Ruta() / "fuera", tmp.Ruta() / "arbol" / "sub" / "otro_enlace");
  fs::create_symlink(tmp.Ruta() / "suelto.txt", tmp.Ruta() / "arbol" / "enlace_fichero");

  EXPECT_TRUE(v.BorraCarpeta(T(tmp.Ruta() / "arbol")));
  // symlink_status is used so the check does not follow a link and would also catch a leftover
  // link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.Ruta() / "arbol")));
  EXPECT_EQ(Diferencias(LeeArbol(tmp.Ruta() / "fuera"), fuera), "");
  EXPECT_EQ(Lee(tmp.Ruta() / "suelto.txt"), "fichero de fuera");
}

TEST(BorraCarpeta, UnFicheroBloqueadoDetieneElBorrado) {
  TfV& v = Ventana();
  CarpetaTemporal tmp;
  CreaArbol(tmp.Ruta() / "arbol", {{"bloqueado.txt", "en uso"}, {"a.txt", "a"}, {"z.txt", "z"}});
  // The locked file sorts before a.txt and z.txt. It is held open for the whole test, so the
  // deletion has to report failure.
  Bloqueo bloqueo(tmp.Ruta() / "arbol" / "bloqueado.txt");
  EXPECT_FALSE(v.BorraCarpeta(T(tmp.Ruta() / "arbol")));
  // Only the locked file is checked: it keeps its contents, and nothing is asserted about the
  // other two files.
  EXPECT_EQ(Lee(tmp.Ruta() / "arbol" / "bloqueado.txt"), "en uso");
}

}  // namespace
}  // namespace prueba
