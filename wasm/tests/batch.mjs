// The batch of searches the equality test and the benchmark share: groups of options (as
// the API takes them, and as the command reads them), each searched on its own slice of
// the catalogue's symbols and the roots.
const roots = ['C', 'C#', 'Db', 'D', 'Eb', 'E', 'F', 'F#', 'G', 'Ab', 'A', 'Bb', 'B'];

// Each group is one run of the command; the options as the API takes them, and as the
// command reads them.
export const groups = [
  [{}, []],
  [{instrument: 'ukulele'}, ['--instrument=ukulele']],
  [{instrument: 'drop-d', rules: ['no-barre']}, ['--instrument=drop-d', '--rule=no-barre']],
  [{instrument: 'mandolin', rules: []}, ['--instrument=mandolin', '--no-rules']],
  [{capo: 2, order: 'ease', rules: ['inversion=any', 'top-note=E']},
   ['--capo=2', '--order=ease', '--rule=inversion=any', '--rule=top-note=E']],
  [{instrument: 'ukulele', order: 'fret', rules: ['inversion=root', 'no-barre']},
   ['--instrument=ukulele', '--order=fret', '--rule=inversion=root', '--rule=no-barre']],
  [{tuning: [38, 45, 50, 55, 59, 64], span: 5, reach: true, order: 'music'},
   ['--tuning=38,45,50,55,59,64', '--span=5', '--reach', '--order=music']],
  [{instrument: 'mandolin', secondBarre: true, minStrings: 3, rules: ['complete']},
   ['--instrument=mandolin', '--second-barre', '--min-strings=3', '--rule=complete']],
];

// The chords of group `g`, from the catalogue's `types` (symbols).
export function groupChords(types, g) {
  const chords = [];
  for (let i = 0; i < 44; ++i) {
    chords.push(roots[(i * 5 + g) % roots.length] + types[(i * 7 + g * 13) % types.length]);
  }
  return chords;
}
