// Opens a report written by the built engine in headless Chromium and checks what a person sees: one
// visible tab at a time, tab switching, and scan values that stay text.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const ENGINE = process.env.PEXLO_ENGINE;
const PROFILE = process.env.PEXLO_MACHINE_PROFILE;
const CHROMIUM = process.env.PEXLO_CHROMIUM ?? '/usr/bin/chromium';
// The profile carries this text in its recorded answers; the page must show it and never run it.
const INJECTED = '<script>window.__pexloInjected = true;</script>';
const PANELS = ['advice', 'system', 'security', 'hardware', 'drivers', 'software', 'processes'];

let workDir;
let context;
let page;
const pageErrors = [];

function writeReport() {
    assert.ok(ENGINE, 'PEXLO_ENGINE must name the built pexlo executable');
    assert.ok(PROFILE && existsSync(PROFILE), `PEXLO_MACHINE_PROFILE must name a machine profile (${PROFILE})`);
    const run = spawnSync(ENGINE, ['--scan-engine'], {
        cwd: workDir,
        env: { ...process.env, PEXLO_OPEN_REPORT: '0', PEXLO_MACHINE_PROFILE: PROFILE },
        encoding: 'utf8',
        timeout: 240_000,
    });
    assert.equal(run.status, 0, `the engine failed: ${run.error ?? ''}\n${run.stdout}\n${run.stderr}`);
    const reports = readdirSync(path.join(workDir, 'reports')).filter((name) =>
        /^PEXLO_Comprehensive_Scan_.*\.html$/.test(name),
    );
    assert.equal(reports.length, 1, `expected one report, found ${reports.join(', ')}`);
    return path.join(workDir, 'reports', reports[0]);
}

async function visiblePanels() {
    const visible = [];
    for (const id of PANELS) {
        if (await page.locator(`#${id}`).isVisible()) visible.push(id);
    }
    return visible;
}

before(async () => {
    assert.ok(existsSync(CHROMIUM), `Chromium is missing at ${CHROMIUM}; run scripts/setup`);
    workDir = mkdtempSync(path.join(tmpdir(), 'pexlo-browser-'));
    const report = writeReport();
    context = await chromium.launchPersistentContext(path.join(workDir, 'chromium-profile'), {
        executablePath: CHROMIUM,
        headless: true,
        args: [
            '--no-sandbox',
            '--disable-gpu',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
            '--no-first-run',
        ],
    });
    page = context.pages()[0] ?? (await context.newPage());
    page.on('pageerror', (error) => pageErrors.push(error.message));
    page.on('dialog', (dialog) => {
        pageErrors.push(`dialog: ${dialog.message()}`);
        return dialog.dismiss();
    });
    await page.goto(pathToFileURL(report).href);
});

after(async () => {
    await context?.close();
    if (workDir) rmSync(workDir, { recursive: true, force: true });
});

test('only the Advice panel is visible when the page opens', async () => {
    assert.deepEqual(await visiblePanels(), ['advice']);
    await assert.doesNotReject(page.getByText('Critical items :').waitFor({ state: 'visible', timeout: 5000 }));
});

test('clicking Drivers shows the drivers panel, hides Advice and marks the button', async () => {
    const drivers = page.getByRole('button', { name: 'Drivers', exact: true });
    await drivers.click();
    assert.deepEqual(await visiblePanels(), ['drivers']);
    assert.equal(await drivers.evaluate((button) => getComputedStyle(button).backgroundColor), 'rgb(0, 123, 255)');
    const advice = page.getByRole('button', { name: 'Advice', exact: true });
    assert.notEqual(await advice.evaluate((button) => getComputedStyle(button).backgroundColor), 'rgb(0, 123, 255)');
    assert.ok(await page.getByText(/Total drivers: \d+\. Showing all drivers\./).isVisible());
});

test('a scan value containing a script shows as text and runs nothing', async () => {
    const holders = [];
    for (const id of PANELS) {
        const text = await page.locator(`#${id}`).textContent();
        if (text.includes(INJECTED)) holders.push(id);
    }
    assert.ok(holders.length > 0, 'the injected value appears in no panel');
    await page.getByRole('button', { name: await buttonLabel(holders[0]), exact: true }).click();
    assert.ok(await page.getByText(INJECTED).first().isVisible());
    assert.equal(await page.evaluate(() => window.__pexloInjected), undefined);
    assert.equal(await page.locator('script').count(), 1);
    assert.deepEqual(pageErrors, []);
});

async function buttonLabel(id) {
    return page.locator(`button.tab-button[onclick*="'${id}'"]`).textContent();
}
