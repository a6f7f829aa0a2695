// The Changes tab of a full scan report in headless Chromium: the engine scans a recorded notebook
// in a data folder whose history holds three earlier full scans of it, and the report shows what
// changed since the newest of them, with the trend charts drawn from all four.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const ENGINE = process.env.PEXLO_ENGINE;
const PROFILE = process.env.PEXLO_MACHINE_PROFILE;
const CHROMIUM = process.env.PEXLO_CHROMIUM ?? '/usr/bin/chromium';
const SCREENSHOT = process.env.PEXLO_CHANGES_SCREENSHOT;

let workDir;
let context;
let page;
const pageErrors = [];

function fullScan(cwd) {
    const before = new Set(readdirSync(path.join(cwd, 'reports'), { withFileTypes: false }));
    const result = spawnSync(ENGINE, ['--scan-engine'], {
        cwd,
        encoding: 'utf8',
        timeout: 240_000,
        env: { ...process.env, PEXLO_OPEN_REPORT: '0', PEXLO_MACHINE_PROFILE: PROFILE },
    });
    assert.equal(result.status, 0, `${ENGINE} failed:\n${result.stdout}\n${result.stderr}`);
    const added = readdirSync(path.join(cwd, 'reports')).filter((name) => !before.has(name) && name.endsWith('.html'));
    assert.equal(added.length, 1, added.join(', '));
    return path.join('reports', added[0]);
}

// Earlier scans of the same notebook, made from this scan's document: the battery wore and the disk
// filled up over three months, and Windows was up to date in December.
function storeEarlierScans(cwd, document) {
    const history = [];
    const months = [
        { created: '2026-12-02T09:15:00Z', wear: 11, freeGb: 215, updatesOk: true },
        { created: '2026-11-02T09:15:00Z', wear: 8, freeGb: 236, updatesOk: false },
        { created: '2026-10-02T09:15:00Z', wear: 5, freeGb: 251, updatesOk: false },
    ];
    for (const [i, month] of months.entries()) {
        const earlier = structuredClone(document);
        earlier.created = month.created;
        const battery = earlier.inventory.battery;
        battery.wear_percent = month.wear;
        battery.full_capacity_mwh = battery.design_capacity_mwh * (1 - month.wear / 100);
        earlier.inventory.disks[0].free_bytes = month.freeGb * 1024 ** 3;
        if (month.updatesOk) earlier.checks.find((check) => check.id === 'updates').outcome = 'ok';
        const name = `reports/PEXLO_Comprehensive_Scan_earlier_${i}`;
        writeFileSync(path.join(cwd, `${name}.html`), '<html></html>');
        writeFileSync(path.join(cwd, `${name}.json`), JSON.stringify(earlier, null, 2));
        history.push({ timestamp: month.created.slice(0, 19), scan_type: 'Full System Scan', report_file: `${name}.html` });
    }
    mkdirSync(path.join(cwd, 'diagnosis_logs'));
    writeFileSync(path.join(cwd, 'diagnosis_logs', 'diagnosis_history.json'), JSON.stringify(history, null, 2));
}

before(async () => {
    assert.ok(ENGINE && PROFILE, 'PEXLO_ENGINE and PEXLO_MACHINE_PROFILE must be set');
    workDir = mkdtempSync(path.join(tmpdir(), 'pexlo-changes-'));
    // A first scan of the notebook gives the documents the earlier scans are made from.
    const seed = path.join(workDir, 'seed');
    mkdirSync(path.join(seed, 'reports'), { recursive: true });
    const seedReport = fullScan(seed);
    const document = JSON.parse(readFileSync(path.join(seed, seedReport.replace(/\.html$/, '.json')), 'utf8'));

    const cwd = path.join(workDir, 'data');
    mkdirSync(path.join(cwd, 'reports'), { recursive: true });
    storeEarlierScans(cwd, document);
    const report = path.join(cwd, fullScan(cwd));

    context = await chromium.launchPersistentContext(path.join(workDir, 'chromium-profile'), {
        executablePath: CHROMIUM,
        headless: true,
        viewport: { width: 1280, height: 920 },
        args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
            '--disable-sync', '--no-first-run'],
    });
    page = await context.newPage();
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.goto(pathToFileURL(report).href);
});

after(async () => {
    await context?.close();
    if (workDir) rmSync(workDir, { recursive: true, force: true });
});

test('the Changes tab lists what changed since the previous full scan, once each', async () => {
    await page.getByRole('button', { name: 'Changes', exact: true }).click();
    const panel = page.locator('#changes');
    assert.ok(await panel.isVisible());
    assert.ok(await panel.getByText('Changes since 2026-12-02 09:15 UTC').isVisible());
    const rows = await panel
        .locator('tr.change')
        .evaluateAll((found) => found.map((row) => [...row.cells].map((cell) => cell.textContent).join(' | ')));
    assert.deepEqual(rows, [
        'Disks | changed | C:\\: free space 215.0 GB → 190.6 GB',
        'Battery | changed | Battery: wear 11 % → 15 %, full capacity 44500 → 42500 mWh',
        'Checks | changed | Updates: ok → warning',
    ]);
    assert.deepEqual(pageErrors, []);
});

test('the trend charts are drawn inline from the four scans', async () => {
    const charts = page.locator('#changes svg.trend-chart');
    assert.equal(await charts.count(), 3);
    for (let i = 0; i < 3; i++) assert.ok(await charts.nth(i).isVisible());
    // Battery wear: a point per scan that read the battery.
    assert.equal(await charts.nth(0).locator('circle').count(), 4);
    assert.equal(await charts.nth(0).locator('circle title').first().textContent(), '2026-10-02 09:15: 5 %');
    const box = await charts.nth(0).boundingBox();
    assert.ok(box.width > 300 && box.height > 150, JSON.stringify(box));
    // Nothing is loaded from elsewhere: the report stays one file.
    assert.equal(await page.locator('script[src], link[rel=stylesheet], img[src^=http]').count(), 0);
    if (SCREENSHOT) await page.screenshot({ path: SCREENSHOT });
});
