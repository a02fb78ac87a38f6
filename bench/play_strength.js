#!/usr/bin/env node
'use strict'
// Play strength: two settings of the engine play each other in every game
// type, with the rules service as arbiter, and the score is printed. A
// measurement, not a test: the engines play their random opening moves, so
// no two runs play the same games. The usage text below says what it takes.

const fs = require('fs')
const path = require('path')

const root = path.join(__dirname, '..')
const build = process.env.VARLOK_BUILD_DIR || path.join(root, 'build')

// Where the builds put the programs: tools/run-engine, the build of the
// programs that the README gives, and tools/test-all.
const ENGINE_PLACES = [
  path.join(build, 'varlok-w64'),
  path.join(build, 'programs', 'interface', 'varlok-w64'),
  path.join(build, 'native64', 'interface', 'varlok-w64'),
]
const RULES_PLACES = [
  path.join(build, 'programs', 'rules_service', 'varlok-rules'),
  path.join(build, 'native64', 'rules_service', 'varlok-rules'),
]
const firstThere = places => places.find(place => fs.existsSync(place)) || ''
// A place as the user would type it from the repository's folder.
const shown = place => (path.relative(root, place).startsWith('..') ? place : path.relative(root, place))

const USAGE = `usage: node bench/play_strength.js [--engine CMD] [--rules CMD]
         [--strong "depth 6"] [--weak "depth 2"] [--games 10] [--plies 300]
         [--threads 1] [--jobs 1] [--wait 600]
  --engine   the engine command (default: the first of ${ENGINE_PLACES.map(shown).join(', ')})
  --rules    the rules-service command (default: the first of ${RULES_PLACES.map(shown).join(', ')})
  --strong, --weak  the words of each side's "go" command
  --games    games per game type, colours alternating
  --plies    a game that reaches this many plies counts as a draw
  --threads  the engines' "Threads" option
  --jobs     games played at once, each by its own pair of engine processes
  --wait     seconds to wait for any one answer
Needs Node.js and the UCI client library node-uci: tools/setup --tests
installs both, or, where Node.js and npm are installed, run npm ci in
tests/uci-games. The engine comes from tools/run-engine; the rules service
from: cmake -S . -B build/programs -G Ninja -DVARLOK_TESTS=OFF && cmake --build build/programs`

function usage(message) {
  if (message) console.error(message)
  console.error(USAGE)
  process.exit(2)
}

if (process.argv.includes('--help') || process.argv.includes('-h')) {
  console.log(USAGE)
  process.exit(0)
}

let client
try {
  client = require('../tests/uci-games/client')
} catch (error) {
  if (error.code !== 'MODULE_NOT_FOUND' || !/node-uci/.test(error.message)) throw error
  usage('The UCI client library node-uci is not installed.')
}
const {
  GAME_TYPES, START_POSITIONS, GameFault, playGame, startPrograms, stopPrograms, readArguments,
} = client

// "depth 6 nodes 1000" as the limits record { depth: 6, nodes: 1000 }.
function goLimits(text) {
  const words = text.trim().split(/\s+/)
  if (words.length === 0 || words.length % 2 !== 0) throw new GameFault(`"${text}" is no list of go limits`)
  const limits = {}
  for (let i = 0; i < words.length; i += 2) limits[words[i]] = Number(words[i + 1])
  return limits
}

async function main() {
  let settings
  try {
    settings = readArguments(process.argv.slice(2), {
      engine: firstThere(ENGINE_PLACES),
      rules: firstThere(RULES_PLACES),
      strong: 'depth 6',
      weak: 'depth 2',
      games: 10,
      plies: 300,
      threads: 1,
      jobs: 1,
      wait: 600,
    })
  } catch (error) {
    usage(error.message)
  }
  if (!settings.engine) usage('No engine found: build one with tools/run-engine, or name one with --engine.')
  if (!settings.rules) usage('No rules service found: build it (below), or name one with --rules.')
  for (const key of ['games', 'plies', 'threads', 'jobs', 'wait']) {
    if (!(Number.isInteger(settings[key]) && settings[key] > 0)) usage(`--${key} wants a whole number above 0`)
  }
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
