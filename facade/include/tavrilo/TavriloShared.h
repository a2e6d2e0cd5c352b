// Tavrilo, a guitar chord fingering engine: the one header a host includes.
//
//   Velmora::ChordFinder finder;
//   finder.ChordSpec(u"C7");
//   finder.Search();
//   for (const Velmora::GuitarChord& chord : finder.SearchResults()) ...  // "[X 3R 2 3 1 0]"
#pragma once

#include "chord_finder.h"
#include "chord_name.h"
#include "chord_rules.h"
#include "host_contract.h"
#include "instruments.h"
#include "note_spelling.h"
#include "records.h"
