#!/usr/bin/env node
'use strict'
// Play strength: two settings of the engine play each other in every game
// type, with the rules service as arbiter, and the score is printed. A
// measurement, not a test: the engines play their random opening moves, so
// no two runs play the same games.
//
//   node bench/play_strength.js [--engine CMD] [--rules CMD]
//        [--strong "depth 6"] [--weak "depth 2"] [--games 10] [--plies 300]
//        [--threads 1] [--jobs 1] [--wait 600]
// --strong and --weak are the words of the "go" command of each side;
// --games is the number of games per game type, colours alternating; a game
// that reaches --plies plies counts as a draw; --threads is the engines'
// "Threads" option; --jobs games are played at once, each by its own pair of
// engine processes.
// Needs the client library: tools/setup --tests installs it.

const path = require('path')
const {
  GAME_TYPES, START_POSITIONS, GameFault, playGame, startPrograms, stopPrograms, readArguments,
} = require('../tests/uci-games/client')

const build = path.join(__dirname, '..', 'build', 'native64')

// "depth 6 nodes 1000" as the limits record { depth: 6, nodes: 1000 }.
function goLimits(text) {
  const words = text.trim().split(/\s+/)
  if (words.length === 0 || words.length % 2 !== 0) throw new GameFault(`"${text}" is no list of go limits`)
  const limits = {}
  for (let i = 0; i < words.length; i += 2) limits[words[i]] = Number(words[i + 1])
  return limits
}

async function main() {
  const settings = readArguments(process.argv.slice(2), {
    engine: path.join(build, 'interface', 'varlok-w64'),
    rules: path.join(build, 'rules_service', 'varlok-rules'),
    strong: 'depth 6',
    weak: 'depth 2',
    games: 10,
    plies: 300,
    threads: 1,
    jobs: 1,
    wait: 600,
  })
  const strong = goLimits(settings.strong)
  const weak = goLimits(settings.weak)

  const queue = []
  for (const type of GAME_TYPES) {
    for (let game = 0; game < settings.games; game++) {
      const startTexts = START_POSITIONS[type]
      queue.push({ type, game, strongIsWhite: game % 2 === 0, startText: startTexts[Math.floor(game / 2) % startTexts.length] })
    }
  }

  // Per type: points of the strong side, games, wins, draws, losses.
  const tally = Object.fromEntries(GAME_TYPES.map(type => [type, { points: 0, games: 0, wins: 0, draws: 0, losses: 0 }]))
  const faults = []
  const started = Date.now()

  async function worker() {
    let programs = null
    while (queue.length > 0) {
      const spec = queue.shift()
      const name = `${spec.type} game ${spec.game + 1}`
      try {
        if (!programs) {
          programs = await startPrograms({
            engineCommand: settings.engine, rulesCommand: settings.rules, count: 2, waitSeconds: settings.wait, options: { Threads: settings.threads },
          })
        }
        const [strongSide, weakSide] = [
          { engine: programs.engines[0], limits: strong },
          { engine: programs.engines[1], limits: weak },
        ]
        const players = spec.strongIsWhite ? [strongSide, weakSide] : [weakSide, strongSide]
        const record = await playGame({ type: spec.type, startText: spec.startText, players, rules: programs.rules, maxPlies: settings.plies })
        const strongResult = record.result === '1/2-1/2' || record.result === '*' ? 0.5
          : (record.result === '1-0') === spec.strongIsWhite ? 1 : 0
        const row = tally[spec.type]
        row.games++
        row.points += strongResult
        if (strongResult === 1) row.wins++
        else if (strongResult === 0) row.losses++
        else row.draws++
        console.log(`${name}: strong side ${spec.strongIsWhite ? 'White' : 'Black'}, ${record.result}, ` +
          `${record.moves.length} plies, ${record.reason}`)
      } catch (error) {
        faults.push(name)
        console.log(`FAULT ${name}: ${error.message}`)
        if (error.detail) console.log(error.detail.replace(/^/gm, '      '))
        if (programs) {
          for (const program of [...programs.engines, programs.rules]) program.kill()
          programs = null
        }
      }
    }
    if (programs) await stopPrograms(programs)
  }
  await Promise.all(Array.from({ length: Math.max(1, settings.jobs) }, worker))

  console.log(`\nScore of "${settings.strong}" against "${settings.weak}" (win 1, draw or move cap 1/2):`)
  let total = { points: 0, games: 0, wins: 0, draws: 0, losses: 0 }
  for (const type of GAME_TYPES) {
    const row = tally[type]
    for (const key of Object.keys(total)) total[key] += row[key]
    console.log(`  ${type.padEnd(14)} ${scoreText(row)}`)
  }
  console.log(`  ${'all'.padEnd(14)} ${scoreText(total)}`)
  console.log(`${Math.round((Date.now() - started) / 1000)} s, ${faults.length} faulty game(s)${faults.length ? ': ' + faults.join(', ') : ''}`)
  return faults.length === 0 ? 0 : 1
}

function scoreText({ points, games, wins, draws, losses }) {
  const percent = games > 0 ? (100 * points / games).toFixed(1) : '-'
  return `${points}/${games} (${percent}%): +${wins} =${draws} -${losses}`
}

main().then(code => process.exit(code), error => {
  console.log(`FAULT ${error.message}`)
  if (error.detail) console.log(error.detail)
  process.exit(1)
})
