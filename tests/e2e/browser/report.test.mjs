// Opens engine reports in headless Chromium and checks what a person sees: one visible tab at a time,
// tab switching, and scan values that stay text.
//
// Two reports: one written by the built engine (`pexlo --scan-engine`) replaying a machine profile whose
// recorded answers carry markup, and one written by generate_html_report from a recorded ScanData with
// markup in every section, so the escaping is checked even where no collector reads the profile's value.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const ENGINE = process.env.PEXLO_ENGINE;
const PROFILE = process.env.PEXLO_MACHINE_PROFILE;
const WRITER = process.env.PEXLO_REPORT_WRITER;
const SCAN = process.env.PEXLO_SCAN_FIXTURE;
const COMPONENT_WRITER = process.env.PEXLO_COMPONENT_REPORT_WRITER;
const CHROMIUM = process.env.PEXLO_CHROMIUM ?? '/usr/bin/chromium';
// The profile and the recorded scan carry this text; the page must show it and never run it.
const INJECTED = '<script>window.__pexloInjected = true;</script>';
const PANELS = ['advice', 'system', 'security', 'hardware', 'drivers', 'software', 'processes'];
const ACTIVE_COLOUR = 'rgb(0, 123, 255)';
// The report's own tab script; the scan data document is a script element too, but one that never runs.
const PROGRAM_SCRIPTS = 'script:not([type="application/json"])';

// The scan data document embedded in a page, as a reader of the page would take it.
async function embeddedDocument(page) {
    return page.evaluate(() => {
        const elements = document.querySelectorAll('script#pexlo-data');
        return { count: elements.length, type: elements[0]?.type, data: JSON.parse(elements[0]?.textContent ?? 'null') };
    });
}

let workDir;
let context;
let engineReportPath;
const pages = {};
const pageErrors = [];

function run(command, args, options) {
    const result = spawnSync(command, args, { encoding: 'utf8', timeout: 240_000, ...options });
    assert.equal(result.status, 0, `${command} failed: ${result.error ?? ''}\n${result.stdout}\n${result.stderr}`);
}

function writeEngineReport() {
    assert.ok(ENGINE, 'PEXLO_ENGINE must name the built pexlo executable');
    assert.ok(PROFILE && existsSync(PROFILE), `PEXLO_MACHINE_PROFILE must name a machine profile (${PROFILE})`);
    const cwd = path.join(workDir, 'engine');
    mkdirSync(cwd);
    run(ENGINE, ['--scan-engine'], {
        cwd,
        env: { ...process.env, PEXLO_OPEN_REPORT: '0', PEXLO_MACHINE_PROFILE: PROFILE },
    });
    const reports = readdirSync(path.join(cwd, 'reports')).filter((name) =>
        /^PEXLO_Comprehensive_Scan_.*\.html$/.test(name),
    );
    assert.equal(reports.length, 1, `expected one engine report, found: ${reports.join(', ')}`);
    return path.join(cwd, 'reports', reports[0]);
}

function writeRecordedReport() {
    assert.ok(WRITER && SCAN, 'PEXLO_REPORT_WRITER and PEXLO_SCAN_FIXTURE must be set');
    const report = path.join(workDir, 'recorded.html');
    run(WRITER, [SCAN, report]);
    return report;
}

// The reports of the three component jobs (custom scan, scan of all components, single diagnostic),
// written from the same machine profile.
function writeComponentReports() {
    const cwd = path.join(workDir, 'components');
    mkdirSync(cwd);
    const result = spawnSync(COMPONENT_WRITER, [], {
        cwd,
        encoding: 'utf8',
        timeout: 240_000,
        env: { ...process.env, PEXLO_MACHINE_PROFILE: PROFILE },
    });
    assert.equal(result.status, 0, `${COMPONENT_WRITER} failed:\n${result.stdout}\n${result.stderr}`);
    const reports = result.stdout.trim().split('\n').map((line) => path.join(cwd, line.trim()));
    assert.equal(reports.length, 3, result.stdout);
    return reports;
}

async function open(report) {
    const page = await context.newPage();
    page.on('pageerror', (error) => pageErrors.push(`${report}: ${error.message}`));
    page.on('dialog', (dialog) => {
        pageErrors.push(`${report}: dialog ${dialog.message()}`);
        return dialog.dismiss();
    });
    await page.goto(pathToFileURL(report).href);
    return page;
}

async function visiblePanels(page) {
    const visible = [];
    for (const id of PANELS) {
        if (await page.locator(`#${id}`).isVisible()) visible.push(id);
    }
    return visible;
}

function tabButton(page, label) {
    return page.getByRole('button', { name: label, exact: true });
}

async function background(locator) {
    return locator.evaluate((element) => getComputedStyle(element).backgroundColor);
}

// The panels whose text holds the injected value.
async function panelsHolding(page, text) {
    const holders = [];
    for (const id of PANELS) {
        if ((await page.locator(`#${id}`).textContent()).includes(text)) holders.push(id);
    }
    return holders;
}

async function expectShownAsText(page, holders) {
    for (const id of holders) {
        const label = await page.locator(`button.tab-button[onclick*="'${id}'"]`).textContent();
        await tabButton(page, label).click();
        assert.deepEqual(await visiblePanels(page), [id]);
        assert.ok(await page.locator(`#${id}`).getByText(INJECTED).first().isVisible(), `not visible in ${id}`);
    }
}

before(async () => {
    assert.ok(existsSync(CHROMIUM), `Chromium is missing at ${CHROMIUM}; run scripts/setup`);
    workDir = mkdtempSync(path.join(tmpdir(), 'pexlo-browser-'));
    const engineReport = writeEngineReport();
    engineReportPath = engineReport;
    const recordedReport = writeRecordedReport();
    const componentReports = COMPONENT_WRITER ? writeComponentReports() : [];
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
    pages.engine = await open(engineReport);
    pages.recorded = await open(recordedReport);
    if (componentReports.length > 0) {
        [pages.custom, pages.comprehensive, pages.component] = await Promise.all(componentReports.map(open));
    }
});

after(async () => {
    await context?.close();
    if (workDir) rmSync(workDir, { recursive: true, force: true });
});

test('only the Advice panel is visible when the engine report opens', async () => {
    const page = pages.engine;
    assert.deepEqual(await visiblePanels(page), ['advice']);
    assert.ok(await page.getByText('Critical items :').isVisible());
    assert.equal(await background(tabButton(page, 'Advice')), ACTIVE_COLOUR);
});

test('clicking Drivers shows the drivers panel, hides Advice and marks the button', async () => {
    const page = pages.engine;
    await tabButton(page, 'Drivers').click();
    assert.deepEqual(await visiblePanels(page), ['drivers']);
    assert.equal(await background(tabButton(page, 'Drivers')), ACTIVE_COLOUR);
    assert.notEqual(await background(tabButton(page, 'Advice')), ACTIVE_COLOUR);
    assert.ok(await page.getByText(/Total drivers: \d+\. Showing all drivers\./).isVisible());
});

test('script values in every section show as text and run nothing', async () => {
    const page = pages.recorded;
    const holders = await panelsHolding(page, INJECTED);
    assert.deepEqual(holders, PANELS);
    await expectShownAsText(page, holders);
    assert.equal(await page.getByText('<b>Not bold</b>:').isVisible(), false); // the Advice panel is hidden
    await tabButton(page, 'Advice').click();
    assert.ok(await page.getByText('<b>Not bold</b>:').isVisible());
    assert.equal(await page.evaluate(() => window.__pexloInjected), undefined);
    assert.equal(await page.locator(PROGRAM_SCRIPTS).count(), 1);
    assert.equal(await page.locator('#security img').count(), 0);
});

test('a script value from the replayed machine shows as text and runs nothing', async () => {
    const page = pages.engine;
    assert.equal(await page.evaluate(() => window.__pexloInjected), undefined);
    assert.equal(await page.locator(PROGRAM_SCRIPTS).count(), 1);
    const holders = await panelsHolding(page, INJECTED);
    assert.notEqual(holders.length, 0, 'the replayed machine\'s markup should reach the report');
    await expectShownAsText(page, holders);
});

test('device names with markup in the component reports show as text and run nothing', {
    skip: !COMPONENT_WRITER && 'built without the window, so without its component jobs',
}, async () => {
    for (const kind of ['custom', 'comprehensive', 'component']) {
        const page = pages[kind];
        assert.equal(await page.evaluate(() => window.__pexloInjected), undefined, kind);
        assert.equal(await page.locator('script').count(), 0, kind);
        assert.ok(await page.getByText(INJECTED).first().isVisible(), `the injected name is not shown in ${kind}`);
        assert.equal(await page.locator('b:text("xHCI"), i:text("Device")').count(), 0, kind);
    }
    assert.ok(await pages.comprehensive.locator('.technical-section').getByText(INJECTED).first().isVisible());
    assert.ok(await pages.component.getByText('Technical Details', { exact: true }).isVisible());
});

test('values that hold </script> or <!-- stay inside the embedded scan data and end nothing', async () => {
    const page = pages.recorded;
    const embedded = await embeddedDocument(page);
    assert.equal(embedded.count, 1);
    assert.equal(embedded.type, 'application/json');
    // The values come back exactly as collected: the escaping is JSON's own.
    assert.equal(embedded.data.machine.computer_name, INJECTED);
    assert.deepEqual(embedded.data.inventory.drivers.map((driver) => driver.name), [
        INJECTED,
        `Comment <!-- </script>${INJECTED} -->`,
    ]);
    assert.equal(embedded.data.inventory.drivers[1].provider, 'Line\u2028Separator Ltd');
    // Nothing after the document was swallowed: the tab script and every panel are still there and work.
    assert.equal(await page.locator(PROGRAM_SCRIPTS).count(), 1);
    await tabButton(page, 'Drivers').click();
    assert.deepEqual(await visiblePanels(page), ['drivers']);
    assert.ok(await page.locator('#drivers').getByText(`Comment <!-- </script>${INJECTED} -->`).isVisible());
    assert.equal(await page.evaluate(() => window.__pexloInjected), undefined);
});

test('the engine report embeds the scan data written beside it', async () => {
    const embedded = await embeddedDocument(pages.engine);
    assert.equal(embedded.count, 1);
    assert.equal(embedded.data.kind, 'full_scan');
    assert.deepEqual(embedded.data, JSON.parse(readFileSync(engineReportPath.replace(/\.html$/, '.json'), 'utf8')));
    assert.ok(JSON.stringify(embedded.data).includes(INJECTED), 'the replayed machine\'s markup should reach the data');
});

test('no page raised an error or a dialog', () => {
    assert.deepEqual(pageErrors, []);
});
