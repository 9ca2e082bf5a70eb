<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CalibInputPageForm</name>
    <message>
        <source>CH1电压(V)</source>
        <translation>CH1 voltage (V)</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>校准点1</source>
        <translation>Point 1</translation>
    </message>
    <message>
        <source>10.0</source>
        <translation>10.0</translation>
    </message>
    <message>
        <source>校准点2</source>
        <translation>Point 2</translation>
    </message>
    <message>
        <source>CH2电压(V)</source>
        <translation>CH2 voltage (V)</translation>
    </message>
    <message>
        <source>负载电压(V)</source>
        <translation>Load (V)</translation>
    </message>
    <message>
        <source>负载电流1(120mA档)</source>
        <translation>Load (120 mA)</translation>
    </message>
    <message>
        <source>第1点</source>
        <translation>Point 1</translation>
    </message>
    <message>
        <source>第2点</source>
        <translation>Point 2</translation>
    </message>
    <message>
        <source>第3点</source>
        <translation>Point 3</translation>
    </message>
    <message>
        <source>第4点</source>
        <translation>Point 4</translation>
    </message>
    <message>
        <source>负载电流2(1200mA档)</source>
        <translation>Load (1200 mA)</translation>
    </message>
    <message>
        <source>TVCC电流(mA)</source>
        <translation>TVCC (mA)</translation>
    </message>
    <message>
        <source>TVCC电压(V)</source>
        <translation>TVCC (V)</translation>
    </message>
    <message>
        <source>NTC标定电阻(KΩ)</source>
        <translation>NTC ref. (kΩ)</translation>
    </message>
    <message>
        <source>0.02</source>
        <translation>0.02</translation>
    </message>
    <message>
        <source>10,0</source>
        <translation>10,0</translation>
    </message>
    <message>
        <source>校准点3</source>
        <translation>Point 3</translation>
    </message>
    <message>
        <source>100.0</source>
        <translation>100.0</translation>
    </message>
    <message>
        <source>校准点4</source>
        <translation>Point 4</translation>
    </message>
    <message>
        <source>复制到其他量程</source>
        <translation>Copy to other ranges</translation>
    </message>
</context>
<context>
    <name>CalibOutputPageForm</name>
    <message>
        <source>校准TVCC设置（0-127）电压</source>
        <translation>TVCC setting (0-127), voltage</translation>
    </message>
    <message>
        <source>实测电压(V)</source>
        <translation>Measured voltage (V)</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>第1点</source>
        <translation>Point 1</translation>
    </message>
    <message>
        <source>127</source>
        <translation>127</translation>
    </message>
    <message>
        <source>设置TVCC</source>
        <translation>Set TVCC</translation>
    </message>
    <message>
        <source>1.26</source>
        <translation>1.26</translation>
    </message>
    <message>
        <source>第2点</source>
        <translation>Point 2</translation>
    </message>
    <message>
        <source>36</source>
        <translation>36</translation>
    </message>
    <message>
        <source>4.44</source>
        <translation>4.44</translation>
    </message>
    <message>
        <source>校准DAC(0-4095)输出电压</source>
        <translation>DAC (0-4095), output voltage</translation>
    </message>
    <message>
        <source>实测电压（mV)</source>
        <translation>Measured voltage (mV)</translation>
    </message>
    <message>
        <source>500</source>
        <translation>500</translation>
    </message>
    <message>
        <source>设置DAC</source>
        <translation>Set DAC</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>1500</source>
        <translation>1500</translation>
    </message>
    <message>
        <source>第3点</source>
        <translation>Point 3</translation>
    </message>
    <message>
        <source>2500</source>
        <translation>2500</translation>
    </message>
    <message>
        <source>第4点</source>
        <translation>Point 4</translation>
    </message>
    <message>
        <source>3500</source>
        <translation>3500</translation>
    </message>
    <message>
        <source>校准DAC（0-4095）输出电流</source>
        <translation>DAC (0-4095), output current</translation>
    </message>
    <message>
        <source>实测电流 (uA)</source>
        <translation>Measured current (uA)</translation>
    </message>
    <message>
        <source>300</source>
        <translation>300</translation>
    </message>
    <message>
        <source>800</source>
        <translation>800</translation>
    </message>
</context>
<context>
    <name>CalibResetPageForm</name>
    <message>
        <source>按照理论计算值填充校准参数</source>
        <translation>Fill in the theoretical values</translation>
    </message>
    <message>
        <source>初始化校准参数</source>
        <translation>Reset calibration</translation>
    </message>
    <message>
        <source>初始化话后需要重新进行模拟量校准，否则误差很大</source>
        <translation>Calibrate the analog channels again after a reset.</translation>
    </message>
    <message>
        <source>color: rgb(255, 0, 0);</source>
        <translation>color: rgb(255, 0, 0);</translation>
    </message>
    <message>
        <source>test</source>
        <translation>test</translation>
    </message>
</context>
<context>
    <name>CaptureRateStatus</name>
    <message>
        <source>刷新：%1 帧/秒</source>
        <translation>Refresh: %1 fps</translation>
    </message>
</context>
<context>
    <name>ConnectionStatus</name>
    <message>
        <source>联机状态：</source>
        <translation>Connection: </translation>
    </message>
    <message>
        <source>联机状态：串口已断开</source>
        <translation>Connection: serial port disconnected</translation>
    </message>
    <message>
        <source>联机状态：仪器无应答（连续%1次超时，距上次应答%2秒）</source>
        <translation>Connection: instrument not answering (%1 time-outs in a row, last answer %2 s ago)</translation>
    </message>
    <message>
        <source>联机状态：仪器无应答（连续%1次超时）</source>
        <translation>Connection: instrument not answering (%1 time-outs in a row)</translation>
    </message>
    <message>
        <source>采集速率：%1 帧/秒</source>
        <translation>Capture rate: %1 frames/s</translation>
    </message>
</context>
<context>
    <name>FileMenu</name>
    <message>
        <source>采集文件 (*.csv)</source>
        <translation>Capture files (*.csv)</translation>
    </message>
    <message>
        <source>PNG图片 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>PDF文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>SVG图片 (*.svg)</source>
        <translation>SVG images (*.svg)</translation>
    </message>
    <message>
        <source>测量与仪表 (*.json)</source>
        <translation>Measurements and meters (*.json)</translation>
    </message>
    <message>
        <source>无法保存图片：%1</source>
        <translation>Cannot save the image: %1</translation>
    </message>
    <message>
        <source>无法保存图片 %1：%2</source>
        <translation>Cannot save the image %1: %2</translation>
    </message>
    <message>
        <source>无法保存为“.%1”：可保存为 .csv、.png、.pdf、.svg 或 .json</source>
        <translation>Cannot save as &quot;.%1&quot;: choose .csv, .png, .pdf, .svg or .json</translation>
    </message>
    <message>
        <source>图上没有采集的波形，没有保存。</source>
        <translation>The chart holds no capture; nothing was saved.</translation>
    </message>
    <message>
        <source>无法保存 %1：%2</source>
        <translation>Cannot save %1: %2</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>文件：%1（不是实时波形）</source>
        <translation>File: %1 (not a live capture)</translation>
    </message>
</context>
<context>
    <name>LanguageMenu</name>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>System language</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>英文</source>
        <translation>English</translation>
    </message>
    <message>
        <source>语言已设为“%1”，重新启动程序后生效。</source>
        <translation>The language is set to &quot;%1&quot;. It takes effect when the program is started again.</translation>
    </message>
</context>
<context>
    <name>LuaPage</name>
    <message>
        <source>执行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>下载未开始：通信线程没有接受这个任务</source>
        <translation>Download not started: the communication thread did not accept the task</translation>
    </message>
    <message>
        <source>Lua程序未发送：等待发送的请求过多</source>
        <translation>Lua program not sent: too many requests are waiting to be sent</translation>
    </message>
</context>
<context>
    <name>LuaPageForm</name>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>下载Lua程序</source>
        <translation>Download Lua program</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>清屏</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>执行前清屏</source>
        <translation>Clear before running</translation>
    </message>
    <message>
        <source>打开UDP 监听端口777</source>
        <translation>Listen on UDP port 777</translation>
    </message>
    <message>
        <source>目前Lua只能在以太网连接下运行</source>
        <translation>Lua programs run only over an Ethernet connection for now</translation>
    </message>
</context>
<context>
    <name>MeterHistoryWindow</name>
    <message>
        <source>CH1电压 (V)</source>
        <translation>CH1 voltage (V)</translation>
    </message>
    <message>
        <source>CH2电压 (V)</source>
        <translation>CH2 voltage (V)</translation>
    </message>
    <message>
        <source>负载电压 (V)</source>
        <translation>Load voltage (V)</translation>
    </message>
    <message>
        <source>负载电流 (mA)</source>
        <translation>Load current (mA)</translation>
    </message>
    <message>
        <source>TVCC电压 (V)</source>
        <translation>TVCC voltage (V)</translation>
    </message>
    <message>
        <source>TVCC电流 (mA)</source>
        <translation>TVCC current (mA)</translation>
    </message>
    <message>
        <source>NTC电阻 (kΩ)</source>
        <translation>NTC resistance (kΩ)</translation>
    </message>
    <message>
        <source>NTC温度 (°C)</source>
        <translation>NTC temperature (°C)</translation>
    </message>
    <message>
        <source>查看</source>
        <translation>View</translation>
    </message>
    <message>
        <source>仪表历史</source>
        <translation>Meter history</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>仪表记录 (*.csv)</source>
        <translation>Meter logs (*.csv)</translation>
    </message>
    <message>
        <source>无法保存 %1：%2</source>
        <translation>Cannot save %1: %2</translation>
    </message>
</context>
<context>
    <name>OutputsPage</name>
    <message>
        <source>同步时钟</source>
        <translation>Sync clock</translation>
    </message>
</context>
<context>
    <name>OutputsPageForm</name>
    <message>
        <source>波形类型：</source>
        <translation>Waveform:</translation>
    </message>
    <message>
        <source>频率(Hz)：</source>
        <translation>Freq (Hz):</translation>
    </message>
    <message>
        <source>占空比：</source>
        <translation>Duty:</translation>
    </message>
    <message>
        <source>波形个数：</source>
        <translation>Periods:</translation>
    </message>
    <message>
        <source>开始输出</source>
        <translation>Start output</translation>
    </message>
    <message>
        <source>停止输出</source>
        <translation>Stop output</translation>
    </message>
    <message>
        <source>输出关闭</source>
        <translation>Output off</translation>
    </message>
    <message>
        <source>color: blue;</source>
        <translation>color: blue;</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>输出</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>TVCC输出电压（V）：</source>
        <translation>TVCC output voltage (V):</translation>
    </message>
    <message>
        <source>同步时钟</source>
        <translation>Sync clock</translation>
    </message>
</context>
<context>
    <name>QueueFullMessage</name>
    <message>
        <source>寄存器0x%1未写入: 发送队列已满</source>
        <translation>Register 0x%1 not written: the send queue is full</translation>
    </message>
</context>
<context>
    <name>RecordPanel</name>
    <message>
        <source>开始记录</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>选择记录文件夹</source>
        <translation>Choose the recording folder</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>%1 个波形文件, %2 个表计日志, %3, %4</source>
        <translation>%1 capture files, %2 meter logs, %3, %4</translation>
    </message>
    <message>
        <source>记录中: %1, 剩余 %2</source>
        <translation>Recording: %1, %2 free</translation>
    </message>
    <message>
        <source>记录中: %1</source>
        <translation>Recording: %1</translation>
    </message>
    <message>
        <source>记录已结束: %1</source>
        <translation>Recording finished: %1</translation>
    </message>
    <message>
        <source>记录已停止 — %1</source>
        <translation>Recording stopped — %1</translation>
    </message>
</context>
<context>
    <name>ScanPage</name>
    <message>
        <source>请关闭自动刷新波形再开始扫描</source>
        <translation>Turn off automatic refresh before starting a scan</translation>
    </message>
    <message>
        <source>通信接口选择以太网或WiFi再开始扫描</source>
        <translation>Choose Ethernet or WiFi as the interface before starting a scan</translation>
    </message>
    <message>
        <source>开始自动搜索Vantrel...</source>
        <translation>Searching for Vantrel instruments...</translation>
    </message>
    <message>
        <source>已扫描到: %1</source>
        <translation>Found: %1</translation>
    </message>
    <message>
        <source>发送队列已满，IP参数未发送</source>
        <translation>The send queue is full; the IP settings were not sent</translation>
    </message>
</context>
<context>
    <name>ScanPageForm</name>
    <message>
        <source>搜索设备</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>清屏</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>扫描结果</source>
        <translation>Scan results</translation>
    </message>
    <message>
        <source>CPU ID：</source>
        <translation>CPU ID:</translation>
    </message>
    <message>
        <source>MAC地址：</source>
        <translation>MAC address:</translation>
    </message>
    <message>
        <source>硬件版本：</source>
        <translation>Hardware version:</translation>
    </message>
    <message>
        <source>软件版本：</source>
        <translation>Firmware version:</translation>
    </message>
    <message>
        <source>本机IP地址：</source>
        <translation>Device IP address:</translation>
    </message>
    <message>
        <source>子网掩码：</source>
        <translation>Subnet mask:</translation>
    </message>
    <message>
        <source>网关地址：</source>
        <translation>Gateway:</translation>
    </message>
    <message>
        <source>本机端口号：</source>
        <translation>Device port:</translation>
    </message>
    <message>
        <source>管理系统IP：</source>
        <translation>Server IP:</translation>
    </message>
    <message>
        <source>管理系统端口：</source>
        <translation>Server port:</translation>
    </message>
    <message>
        <source>修改IP参数</source>
        <translation>Write IP settings</translation>
    </message>
</context>
<context>
    <name>ScopeMeasurePanel</name>
    <message>
        <source>测量</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>当前</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>标准差</source>
        <translation>Std dev</translation>
    </message>
    <message>
        <source>次数</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>复位统计</source>
        <translation>Reset statistics</translation>
    </message>
</context>
<context>
    <name>ScopeSpectrumView</name>
    <message>
        <source>基波</source>
        <translation>Fundamental</translation>
    </message>
    <message>
        <source>窗函数：</source>
        <translation>Window:</translation>
    </message>
    <message>
        <source>对数频率</source>
        <translation>Log frequency</translation>
    </message>
</context>
<context>
    <name>ScopeViews</name>
    <message>
        <source>波形</source>
        <translation>Waveform</translation>
    </message>
    <message>
        <source>频谱</source>
        <translation>Spectrum</translation>
    </message>
    <message>
        <source>测量</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>余辉</source>
        <translation>Persistence</translation>
    </message>
    <message>
        <source>余辉保留的采集次数</source>
        <translation>Captures kept by persistence</translation>
    </message>
</context>
<context>
    <name>SerialDialog</name>
    <message>
        <source>设置串口</source>
        <translation>Serial port settings</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>None</translation>
    </message>
    <message>
        <source>奇校验</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>偶校验</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>端口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>奇偶校验：</source>
        <translation>Parity:</translation>
    </message>
    <message>
        <source>数据位：</source>
        <translation>Data bits:</translation>
    </message>
    <message>
        <source>停止位：</source>
        <translation>Stop bits:</translation>
    </message>
    <message>
        <source>流控制：</source>
        <translation>Flow control:</translation>
    </message>
    <message>
        <source>波特率无效</source>
        <translation>Invalid baud rate</translation>
    </message>
</context>
<context>
    <name>StationPage</name>
    <message>
        <source>等待</source>
        <translation>waiting</translation>
    </message>
    <message>
        <source>进行中</source>
        <translation>running</translation>
    </message>
    <message>
        <source>通过</source>
        <translation>pass</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>fail</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>skipped</translation>
    </message>
    <message>
        <source>中断</source>
        <translation>interrupted</translation>
    </message>
    <message>
        <source>生产</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>方案 (*.toml)</source>
        <translation>Plans (*.toml)</translation>
    </message>
    <message>
        <source>方案已打开：%1 步</source>
        <translation>Plan open: %1 steps</translation>
    </message>
    <message>
        <source>数据库已连接</source>
        <translation>Database connected</translation>
    </message>
    <message>
        <source>数据库打不开：%1</source>
        <translation>The database cannot be opened: %1</translation>
    </message>
    <message>
        <source>等待单元…</source>
        <translation>Waiting for a unit…</translation>
    </message>
    <message>
        <source>测试中</source>
        <translation>Testing</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>单元：%1  通过：%2  一次通过率：%3  每小时：%4</source>
        <translation>Units: %1  passed: %2  first-pass yield: %3  per hour: %4</translation>
    </message>
    <message>
        <source>正在自动刷新波形：请先关闭自动刷新再开始生产</source>
        <translation>Waveforms are refreshing automatically: turn automatic refresh off before starting the line</translation>
    </message>
    <message>
        <source>正在停止</source>
        <translation>Stopping</translation>
    </message>
    <message>
        <source>序列号为空：请扫描或输入序列号后按回车</source>
        <translation>No serial number: scan or type it, then press Enter</translation>
    </message>
    <message>
        <source>此窗口无 Lua 输出监听</source>
        <translation>This window has no listener for Lua output</translation>
    </message>
    <message>
        <source>扫描或输入序列号后按回车</source>
        <translation>Scan or type the serial number, then press Enter</translation>
    </message>
    <message>
        <source>请扫描或输入序列号</source>
        <translation>Scan or type the serial number</translation>
    </message>
</context>
<context>
    <name>StationPageForm</name>
    <message>
        <source>方案：</source>
        <translation>Plan:</translation>
    </message>
    <message>
        <source>打开方案</source>
        <translation>Open plan</translation>
    </message>
    <message>
        <source>数据库：</source>
        <translation>Database:</translation>
    </message>
    <message>
        <source>方案旁的 station.sqlite</source>
        <translation>station.sqlite beside the plan</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>工位：</source>
        <translation>Station:</translation>
    </message>
    <message>
        <source>操作员：</source>
        <translation>Operator:</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>使用中：</source>
        <translation>In use:</translation>
    </message>
    <message>
        <source>当前单元：</source>
        <translation>Current unit:</translation>
    </message>
    <message>
        <source>步骤</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>—</source>
        <translation>—</translation>
    </message>
    <message>
        <source>单元：0  通过：0  一次通过率：-  每小时：-</source>
        <translation>Units: 0  passed: 0  first-pass yield: -  per hour: -</translation>
    </message>
    <message>
        <source>请打开方案</source>
        <translation>Open a plan</translation>
    </message>
    <message>
        <source>最近单元：</source>
        <translation>Last units:</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>CPU ID</source>
        <translation>CPU ID</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>扫描或输入序列号后按回车</source>
        <translation>Scan or type the serial number, then press Enter</translation>
    </message>
</context>
<context>
    <name>SystemPage</name>
    <message>
        <source>无法解析主机名: %1</source>
        <translation>Cannot resolve the host name: %1</translation>
    </message>
    <message>
        <source>串口已断开</source>
        <translation>Serial port disconnected</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Vantrel多功能开发工具</source>
        <translation>Vantrel multi-function bench tool</translation>
    </message>
    <message>
        <source>示波器</source>
        <translation>Oscilloscope</translation>
    </message>
    <message>
        <source>QFrame#Panel2 { background-color: rgb(30, 30, 30); }</source>
        <translation>QFrame#Panel2 { background-color: rgb(30, 30, 30); }</translation>
    </message>
    <message>
        <source>CH1:</source>
        <translation>CH1:</translation>
    </message>
    <message>
        <source>color: rgb(0, 255, 255);</source>
        <translation>color: rgb(0, 255, 255);</translation>
    </message>
    <message>
        <source>0.000V</source>
        <translation>0.000V</translation>
    </message>
    <message>
        <source>最小值:</source>
        <translation>Min:</translation>
    </message>
    <message>
        <source>0.000</source>
        <translation>0.000</translation>
    </message>
    <message>
        <source>最大值:</source>
        <translation>Max:</translation>
    </message>
    <message>
        <source>T1</source>
        <translation>T1</translation>
    </message>
    <message>
        <source>color: rgb(230, 230, 230);</source>
        <translation>color: rgb(230, 230, 230);</translation>
    </message>
    <message>
        <source>T2</source>
        <translation>T2</translation>
    </message>
    <message>
        <source>T2-T1:</source>
        <translation>T2-T1:</translation>
    </message>
    <message>
        <source>0us</source>
        <translation>0us</translation>
    </message>
    <message>
        <source>0Hz</source>
        <translation>0Hz</translation>
    </message>
    <message>
        <source>CH2:</source>
        <translation>CH2:</translation>
    </message>
    <message>
        <source>color: rgb(255, 255, 0);</source>
        <translation>color: rgb(255, 255, 0);</translation>
    </message>
    <message>
        <source>10.000V</source>
        <translation>10.000V</translation>
    </message>
    <message>
        <source>Y1</source>
        <translation>Y1</translation>
    </message>
    <message>
        <source>Y2</source>
        <translation>Y2</translation>
    </message>
    <message>
        <source>△CH1</source>
        <translation>△CH1</translation>
    </message>
    <message>
        <source>0.00V</source>
        <translation>0.00V</translation>
    </message>
    <message>
        <source>△CH2</source>
        <translation>△CH2</translation>
    </message>
    <message>
        <source>高度自适应</source>
        <translation>Fit height</translation>
    </message>
    <message>
        <source>原始大小</source>
        <translation>Reset height</translation>
    </message>
    <message>
        <source>高度+</source>
        <translation>Height +</translation>
    </message>
    <message>
        <source>高度-</source>
        <translation>Height -</translation>
    </message>
    <message>
        <source>清屏</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>测量模式：</source>
        <translation>Mode:</translation>
    </message>
    <message>
        <source>高侧电流</source>
        <translation>High-side I</translation>
    </message>
    <message>
        <source>低速多通道</source>
        <translation>Multichannel</translation>
    </message>
    <message>
        <source>采样率：</source>
        <translation>Rate:</translation>
    </message>
    <message>
        <source>100</source>
        <translation>100</translation>
    </message>
    <message>
        <source>200</source>
        <translation>200</translation>
    </message>
    <message>
        <source>500</source>
        <translation>500</translation>
    </message>
    <message>
        <source>1K</source>
        <translation>1K</translation>
    </message>
    <message>
        <source>2K</source>
        <translation>2K</translation>
    </message>
    <message>
        <source>5K</source>
        <translation>5K</translation>
    </message>
    <message>
        <source>10K</source>
        <translation>10K</translation>
    </message>
    <message>
        <source>20K</source>
        <translation>20K</translation>
    </message>
    <message>
        <source>50K</source>
        <translation>50K</translation>
    </message>
    <message>
        <source>100K</source>
        <translation>100K</translation>
    </message>
    <message>
        <source>200K</source>
        <translation>200K</translation>
    </message>
    <message>
        <source>500K</source>
        <translation>500K</translation>
    </message>
    <message>
        <source>1M</source>
        <translation>1M</translation>
    </message>
    <message>
        <source>2M</source>
        <translation>2M</translation>
    </message>
    <message>
        <source>5M</source>
        <translation>5M</translation>
    </message>
    <message>
        <source>10M</source>
        <translation>10M</translation>
    </message>
    <message>
        <source>20M</source>
        <translation>20M</translation>
    </message>
    <message>
        <source>采样深度：</source>
        <translation>Depth:</translation>
    </message>
    <message>
        <source>4K</source>
        <translation>4K</translation>
    </message>
    <message>
        <source>8K</source>
        <translation>8K</translation>
    </message>
    <message>
        <source>16K</source>
        <translation>16K</translation>
    </message>
    <message>
        <source>触发通道：</source>
        <translation>Trigger:</translation>
    </message>
    <message>
        <source>CH1</source>
        <translation>CH1</translation>
    </message>
    <message>
        <source>CH2</source>
        <translation>CH2</translation>
    </message>
    <message>
        <source>触发模式：</source>
        <translation>Trig mode:</translation>
    </message>
    <message>
        <source>自动触发</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>普通触发</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>单次触发</source>
        <translation>Single</translation>
    </message>
    <message>
        <source>触发边沿：</source>
        <translation>Edge:</translation>
    </message>
    <message>
        <source>下降沿</source>
        <translation>Falling</translation>
    </message>
    <message>
        <source>上升沿</source>
        <translation>Rising</translation>
    </message>
    <message>
        <source>电流量程：</source>
        <translation>I range:</translation>
    </message>
    <message>
        <source>120mA</source>
        <translation>120mA</translation>
    </message>
    <message>
        <source>1.2A</source>
        <translation>1.2A</translation>
    </message>
    <message>
        <source>触发电平：</source>
        <translation>Trig level:</translation>
    </message>
    <message>
        <source>32767</source>
        <translation>32767</translation>
    </message>
    <message>
        <source>触发位置：</source>
        <translation>Trig pos:</translation>
    </message>
    <message>
        <source>50</source>
        <translation>50</translation>
    </message>
    <message>
        <source>CH1量程</source>
        <translation>CH1 range</translation>
    </message>
    <message>
        <source>±13.8V</source>
        <translation>±13.8V</translation>
    </message>
    <message>
        <source>±6.4V</source>
        <translation>±6.4V</translation>
    </message>
    <message>
        <source>±3.2V</source>
        <translation>±3.2V</translation>
    </message>
    <message>
        <source>±1.6V</source>
        <translation>±1.6V</translation>
    </message>
    <message>
        <source>±800mV</source>
        <translation>±800mV</translation>
    </message>
    <message>
        <source>±400mV</source>
        <translation>±400mV</translation>
    </message>
    <message>
        <source>±200mV</source>
        <translation>±200mV</translation>
    </message>
    <message>
        <source>±100mV</source>
        <translation>±100mV</translation>
    </message>
    <message>
        <source>AC</source>
        <translation>AC</translation>
    </message>
    <message>
        <source>DC</source>
        <translation>DC</translation>
    </message>
    <message>
        <source>CH2量程</source>
        <translation>CH2 range</translation>
    </message>
    <message>
        <source>自动刷新波形</source>
        <translation>Auto refresh</translation>
    </message>
    <message>
        <source>启动采集</source>
        <translation>Start capture</translation>
    </message>
    <message>
        <source>停止采集</source>
        <translation>Stop capture</translation>
    </message>
    <message>
        <source>模拟量校准</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>CH1电压</source>
        <translation>CH1</translation>
    </message>
    <message>
        <source>color: red;</source>
        <translation>color: red;</translation>
    </message>
    <message>
        <source>color: gray;</source>
        <translation>color: gray;</translation>
    </message>
    <message>
        <source>CH2电压</source>
        <translation>CH2</translation>
    </message>
    <message>
        <source>负载电压</source>
        <translation>Load V</translation>
    </message>
    <message>
        <source>负载电流</source>
        <translation>Load I</translation>
    </message>
    <message>
        <source>color: blue;</source>
        <translation>color: blue;</translation>
    </message>
    <message>
        <source>TVCC电压</source>
        <translation>TVCC V</translation>
    </message>
    <message>
        <source>TVCC电流</source>
        <translation>TVCC I</translation>
    </message>
    <message>
        <source>NTC电阻</source>
        <translation>NTC R</translation>
    </message>
    <message>
        <source>NTC温度</source>
        <translation>NTC temp</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>D9</source>
        <translation>D9</translation>
    </message>
    <message>
        <source>9</source>
        <translation>9</translation>
    </message>
    <message>
        <source>D8</source>
        <translation>D8</translation>
    </message>
    <message>
        <source>8</source>
        <translation>8</translation>
    </message>
    <message>
        <source>D7</source>
        <translation>D7</translation>
    </message>
    <message>
        <source>7</source>
        <translation>7</translation>
    </message>
    <message>
        <source>D6</source>
        <translation>D6</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>D5</source>
        <translation>D5</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>D4</source>
        <translation>D4</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>D3</source>
        <translation>D3</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>D2</source>
        <translation>D2</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>D1</source>
        <translation>D1</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>D0</source>
        <translation>D0</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>方波/正弦/三角</source>
        <translation>Square/sine/triangle</translation>
    </message>
    <message>
        <source>直流电压（mV）</source>
        <translation>DC voltage (mV)</translation>
    </message>
    <message>
        <source>直流电流（uA）</source>
        <translation>DC current (uA)</translation>
    </message>
    <message>
        <source>逻辑分析仪</source>
        <translation>Logic</translation>
    </message>
    <message>
        <source>Lua小程序</source>
        <translation>Lua programs</translation>
    </message>
    <message>
        <source>Lua文件路径：</source>
        <translation>Lua file:</translation>
    </message>
    <message>
        <source>注释</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Lua程序</source>
        <translation>Lua program</translation>
    </message>
    <message>
        <source>01</source>
        <translation>01</translation>
    </message>
    <message>
        <source>02</source>
        <translation>02</translation>
    </message>
    <message>
        <source>03</source>
        <translation>03</translation>
    </message>
    <message>
        <source>04</source>
        <translation>04</translation>
    </message>
    <message>
        <source>05</source>
        <translation>05</translation>
    </message>
    <message>
        <source>06</source>
        <translation>06</translation>
    </message>
    <message>
        <source>07</source>
        <translation>07</translation>
    </message>
    <message>
        <source>08</source>
        <translation>08</translation>
    </message>
    <message>
        <source>09</source>
        <translation>09</translation>
    </message>
    <message>
        <source>10</source>
        <translation>10</translation>
    </message>
    <message>
        <source>11</source>
        <translation>11</translation>
    </message>
    <message>
        <source>12</source>
        <translation>12</translation>
    </message>
    <message>
        <source>13</source>
        <translation>13</translation>
    </message>
    <message>
        <source>14</source>
        <translation>14</translation>
    </message>
    <message>
        <source>15</source>
        <translation>15</translation>
    </message>
    <message>
        <source>16</source>
        <translation>16</translation>
    </message>
    <message>
        <source>执行结果</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>System settings</translation>
    </message>
    <message>
        <source>通信接口设置</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>通信接口：</source>
        <translation>Interface:</translation>
    </message>
    <message>
        <source>0-以太网</source>
        <translation>0-Ethernet</translation>
    </message>
    <message>
        <source>1-WiFi</source>
        <translation>1-WiFi</translation>
    </message>
    <message>
        <source>2-USB</source>
        <translation>2-USB</translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>192.168.1.211</source>
        <translation>192.168.1.211</translation>
    </message>
    <message>
        <source>设置串口</source>
        <translation>Serial port settings</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close port</translation>
    </message>
    <message>
        <source>------</source>
        <translation>------</translation>
    </message>
    <message>
        <source>固件升级</source>
        <translation>Firmware upgrade</translation>
    </message>
    <message>
        <source>批量自动升级</source>
        <translation>Batch upgrade</translation>
    </message>
    <message>
        <source>以太网和WiFi搜索</source>
        <translation>Ethernet and WiFi scan</translation>
    </message>
    <message>
        <source>UDP扫描端口：</source>
        <translation>UDP scan port:</translation>
    </message>
    <message>
        <source>30010</source>
        <translation>30010</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>操作说明</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>开源网址</source>
        <translation>Source code</translation>
    </message>
    <message>
        <source>ToolButton1</source>
        <translation>ToolButton1</translation>
    </message>
    <message>
        <source>ToolButton2</source>
        <translation>ToolButton2</translation>
    </message>
    <message>
        <source>ToolButton3</source>
        <translation>ToolButton3</translation>
    </message>
    <message>
        <source>ToolButton4</source>
        <translation>ToolButton4</translation>
    </message>
    <message>
        <source>版本：V0.3 ,  2020-03-15</source>
        <translation>Version: V0.3, 2020-03-15</translation>
    </message>
</context>
<context>
    <name>TFormCalib</name>
    <message>
        <source>模拟量校准</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>输入模拟量</source>
        <translation>Analog inputs</translation>
    </message>
    <message>
        <source>输出模拟量</source>
        <translation>Analog outputs</translation>
    </message>
    <message>
        <source>清空校准参数</source>
        <translation>Reset calibration</translation>
    </message>
    <message>
        <source>清屏</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>读校准参数</source>
        <translation>Read cal.</translation>
    </message>
    <message>
        <source>填充到编辑框</source>
        <translation>Fill boxes</translation>
    </message>
    <message>
        <source>打开校准</source>
        <translation>Cal. on</translation>
    </message>
    <message>
        <source>关闭校准</source>
        <translation>Cal. off</translation>
    </message>
    <message>
        <source>Memo1</source>
        <translation>Memo1</translation>
    </message>
</context>
<context>
    <name>TFormTcp</name>
    <message>
        <source>通信线程</source>
        <translation>Communication thread</translation>
    </message>
</context>
<context>
    <name>UpgradePage</name>
    <message>
        <source>已打开固件文件：%1，%2字节</source>
        <translation>Opened firmware file: %1, %2 bytes</translation>
    </message>
    <message>
        <source>升级固件，需要选择USB通信接口</source>
        <translation>A firmware upgrade needs the USB interface</translation>
    </message>
    <message>
        <source>请打开串口</source>
        <translation>Open the serial port</translation>
    </message>
    <message>
        <source>升级已终止</source>
        <translation>Upgrade stopped</translation>
    </message>
</context>
<context>
    <name>UpgradePageForm</name>
    <message>
        <source>1.打开文件</source>
        <translation>1. Open file</translation>
    </message>
    <message>
        <source>2.进入Boot</source>
        <translation>2. Enter boot</translation>
    </message>
    <message>
        <source>3.开始下载</source>
        <translation>3. Download</translation>
    </message>
    <message>
        <source>终止升级</source>
        <translation>Stop upgrade</translation>
    </message>
    <message>
        <source>复位CPU</source>
        <translation>Reset CPU</translation>
    </message>
    <message>
        <source>清屏</source>
        <translation>Clear</translation>
    </message>
</context>
</TS>
