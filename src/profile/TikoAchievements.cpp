/*
 * Holds the trophy table as plain data: id, German title, German hint and reward per row. Nothing
 * here tests a condition; the hint only describes it in words, so a changed rule elsewhere needs
 * its text changed here too.
 */
#include "profile/TikoAchievements.h"

namespace tiko {

const std::vector<TikoAchievement>& TikoAchievements::All() {
  // Built on the first call, which C++ guards against concurrent callers. Counts inside the texts,
  // such as 43 in the last row, are literals and follow no song list.
  static const std::vector<TikoAchievement> all = {
      {"spark", "Erster Auftritt", "Einen Song erfolgreich abschließen", 15},
      {"words", "Wort-Akrobat", "100 PERFECT+ in einem Lauf", 20},
      {"flawless", "Fehlerfreie Bühne", "Ein vollständiger Lauf ohne Fehler", 25},
      {"gold", "Gold-Sammler", "Fünf Songs auf Gold oder besser", 35},
      {"diamond", "Diamant-Status", "Den ersten Diamant-Rang erreichen", 50},
      {"gigs", "Tour-Routine", "Drei Tages-Gigs schaffen", 40},
      {"artist", "Künstler-Bezwinger", "OSTRABELs Bestmarke erstmals schlagen", 50},
      {"catalog", "Katalog-Meister", "Zwölf verschiedene Spiel-Songs abschließen", 75},
      {"style", "Stil-Ikone", "Einen eigenen gekauften Stil ausrüsten", 20},
      {"hard", "Schwergewicht", "Schwer auf Silber oder besser schaffen", 40},
      {"showdirector", "Show-Regisseur", "Eine eigene 3er-Setlist oder Kapitel-Show abschließen", 35},
      {"chaptercrown", "Kapitel-Krone", "Ein komplettes Kapitel vollständig vergolden", 80},
      {"tour25", "Halbzeit auf der Tour", "25 verschiedene Spiel-Songs abschließen", 90},
      {"gold20", "Gold-Tournee", "20 Songs auf Gold oder Diamant bringen", 110},
      {"fullhouse43", "Volles Haus (43/43)", "Alle 43 Bühnen-Songs mindestens einmal abschließen", 150},
  };
  return all;
}

}  // namespace tiko
