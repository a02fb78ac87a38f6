#!/usr/bin/env node
'use strict'
// Plays whole games between two engine processes for each game type, each
// move judged by the rules service, until the game is over, drawn or the
// move cap is reached. An illegal move or ponder move, a missing or
// malformed "bestmove", an unexpected answer, any output on standard error,
// a crash or a hang fails the game. Searches are bounded by depth alone and
// the opening book and random opening moves are off, so every run plays the
// same games. The move cap is high enough that most games end by a mate or a
// draw, so the answers at the end of a game are checked too.
//
//   node play-games.js --engine "CMD" --rules "CMD" [--games N] [--plies N]
//                      [--depths "A B"] [--wait SECONDS]
// The commands may be several words ("wine64 varlok-w64.exe"); they may
// also come from VARLOK_ENGINE and VARLOK_RULES.

const {
  GAME_TYPES, START_POSITIONS, GameFault, playGame, startPrograms, stopPrograms, readArguments,
} = require('./client')

const ENGINE_OPTIONS = { OwnBook: 'false', Threads: 1, Hash: 16 }

async function main() {
  const settings = readArguments(process.argv.slice(2),
    { engine: '', rules: '', games: 2, plies: 250, depths: '2 3', wait: 300 },
    { engine: 'VARLOK_ENGINE', rules: 'VARLOK_RULES' })
  const depths = settings.depths.trim().split(/\s+/).map(Number)
  if (depths.length !== 2 || depths.some(d => !(d > 0))) throw new GameFault('--depths wants two depths, e.g. "2 3"')

  let passed = 0
  let failed = 0
  let programs = null
  const launch = () => startPrograms({
    engineCommand: settings.engine,
    rulesCommand: settings.rules,
    count: 2,
    waitSeconds: settings.wait,
    options: ENGINE_OPTIONS,
  })
  for (const type of GAME_TYPES) {
    for (let game = 0; game < settings.games; game++) {
      // Colours alternate between the two engines, which search to different depths.
      const first = game % 2
      const startTexts = START_POSITIONS[type]
      const startText = startTexts[game % startTexts.length]
      const name = `${type} game ${game + 1}`
      try {
        if (!programs) programs = await launch()
        const players = [first, 1 - first].map(i => ({ engine: programs.engines[i], limits: { depth: depths[i] } }))
        const record = await playGame({ type, startText, players, rules: programs.rules, maxPlies: settings.plies })
        passed++
        console.log(`ok   ${name}: ${players[0].engine.label} (depth ${players[0].limits.depth}) vs ` +
          `${players[1].engine.label} (depth ${players[1].limits.depth}): ${record.result}, ` +
          `${record.moves.length} plies, ${record.reason}`)
      } catch (error) {
        failed++
        console.log(`FAIL ${name}: ${error.message}`)
        if (error.detail) console.log(error.detail.replace(/^/gm, '     '))
        if (!(error instanceof GameFault)) console.log(error.stack)
        // Start the next game on fresh processes.
        if (programs) {
          for (const program of [...programs.engines, programs.rules]) program.kill()
          programs = null
        }
      }
    }
  }
  if (programs) await stopPrograms(programs)
  console.log(`${passed} passed, ${failed} failed`)
  return failed === 0 ? 0 : 1
}

main().then(code => process.exit(code), error => {
  console.log(`FAIL ${error.message}`)
  if (error.detail) console.log(error.detail)
  console.log('0 passed, 1 failed')
  process.exit(1)
})
